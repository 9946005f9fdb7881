// A telephone channel at the codec's rate: 16-bit mono 8 kHz in, encoded,
// frames lost as the loss model says (through the decoder's lost-frame
// entry), decoded, and out again, once finished exactly as long as the
// input: aligned with it (the codec delay taken out), or as decoded (late by
// the codec delay).
#ifndef BRENVO_AUDIO_TELEPHONE_CHANNEL_H
#define BRENVO_AUDIO_TELEPHONE_CHANNEL_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec_stream.h"
#include "loss_model.h"

namespace brenvo::audio {

class TelephoneChannel {
public:
    TelephoneChannel(const LossSettings& loss, bool align);

    void push(const std::int16_t* samples, std::size_t n, std::vector<std::int16_t>& out);
    void finish(std::vector<std::int16_t>& out);

    std::uint64_t frames() const { return frames_; }
    std::uint64_t lost() const { return lost_; }

private:
    void transmit(std::vector<std::int16_t>& out);

    LossModel loss_;
    FrameEncoder encoder_;
    FrameDecoder decoder_;
    std::vector<std::uint8_t> frames_buffer_;
    std::uint64_t frames_ = 0, lost_ = 0;
    std::size_t skip_;  // decoded samples dropped at the start
};

}  // namespace brenvo::audio

#endif
