// The three jobs of the audio layer as streams: push input in blocks of any
// size, then finish. The file and the in-memory functions are both made of
// these.
#ifndef BRENVO_AUDIO_CODING_STREAMS_H
#define BRENVO_AUDIO_CODING_STREAMS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec_stream.h"
#include "loss_model.h"
#include "rate_conversion.h"
#include "telephone_channel.h"

namespace brenvo::audio {

// Input frames per block, for files and memory alike, so that both take the
// same way through the resamplers: big enough to keep calls cheap, small
// enough for a smooth progress display and a quick stop.
constexpr std::size_t kBlockFrames = 4096;

// Interleaved float audio at any rate and channel count to frames. A last
// partial frame is padded with silence.
class EncodeStream {
public:
    EncodeStream(int rate, int channels) : to_codec_(rate, channels) {}
    void push(const float* interleaved, std::size_t frames, std::vector<std::uint8_t>& out);
    void finish(std::vector<std::uint8_t>& out);

    std::uint64_t frames() const { return encoder_.frames(); }
    std::uint64_t lost() const { return 0; }

private:
    ToCodecRate to_codec_;
    FrameEncoder encoder_;
    std::vector<std::int16_t> pcm_;
};

// Frames to 16-bit mono audio at rate. With align, the codec delay is taken
// out, so the output lines up with what was encoded (and is kCodecDelay
// samples at 8 kHz shorter).
class DecodeStream {
public:
    DecodeStream(int rate, bool align) : decoder_(align ? kCodecDelay : 0), from_codec_(rate) {}
    // bytes must be a whole number of frames.
    void push(const std::uint8_t* frames, std::size_t bytes, std::vector<std::int16_t>& out);
    void finish(std::vector<std::int16_t>& out) { from_codec_.finish(out); }

private:
    FrameDecoder decoder_;
    FromCodecRate from_codec_;
    std::vector<std::int16_t> pcm_;
};

// Interleaved float audio at any rate and channel count through a telephone
// channel and back: 16-bit mono at the input's rate, aligned with the input
// when align, and, once finished, exactly as long.
class RoundtripStream {
public:
    RoundtripStream(int rate, int channels, const LossSettings& loss, bool align)
        : to_codec_(rate, channels), channel_(loss, align), from_codec_(rate) {}
    void push(const float* interleaved, std::size_t frames, std::vector<std::int16_t>& out);
    void finish(std::vector<std::int16_t>& out);

    std::uint64_t frames() const { return channel_.frames(); }
    std::uint64_t lost() const { return channel_.lost(); }

private:
    void emit(std::vector<std::int16_t>& out);

    ToCodecRate to_codec_;
    TelephoneChannel channel_;
    FromCodecRate from_codec_;
    std::vector<std::int16_t> pcm_, decoded_, resampled_;
    std::uint64_t in_ = 0, out_ = 0;  // frames in and out so far
};

}  // namespace brenvo::audio

#endif
