#include "telephone_channel.h"

namespace brenvo::audio {

TelephoneChannel::TelephoneChannel(const LossSettings& loss, bool align)
    : loss_(loss), decoder_(align ? kCodecDelay : 0), skip_(align ? kCodecDelay : 0) {}

void TelephoneChannel::push(const std::int16_t* samples, std::size_t n, std::vector<std::int16_t>& out) {
    encoder_.push(samples, n, frames_buffer_);
    transmit(out);
}

// When aligned, the last input samples leave the decoder only kCodecDelay
// samples later: the encoder is padded with silence to cover them. The
// output is cut to the input's length.
void TelephoneChannel::finish(std::vector<std::int16_t>& out) {
    const std::size_t before = out.size();
    const std::uint64_t wanted = encoder_.samples_in();
    const std::uint64_t decoded = frames_ * BRENVO_FRAME_SAMPLES;
    const std::uint64_t sent = decoded > skip_ ? decoded - skip_ : 0;
    encoder_.finish(frames_buffer_, wanted + skip_);
    transmit(out);
    out.resize(before + static_cast<std::size_t>(wanted - sent));
}

void TelephoneChannel::transmit(std::vector<std::int16_t>& out) {
    for (std::size_t at = 0; at < frames_buffer_.size(); at += BRENVO_FRAME_BYTES) {
        frames_++;
        if (loss_.next_lost()) {
            lost_++;
            decoder_.lost(out);
        } else {
            decoder_.decode(frames_buffer_.data() + at, out);
        }
    }
    frames_buffer_.clear();
}

}  // namespace brenvo::audio
