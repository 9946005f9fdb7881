// A telephone channel at the codec's rate: 16-bit mono 8 kHz in, encoded,
// frames lost as the loss model says (through the decoder's lost-frame
// entry), decoded, and out again aligned with the input (the codec delay
// taken out) and, once finished, exactly as long.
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
    explicit TelephoneChannel(const LossSettings& loss);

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
};

}  // namespace brenvo::audio

#endif
