// The codec on streams of any chunking: 16-bit samples at 8 kHz to 10-byte
// frames and back, one codec object per stream through the handle functions.
#ifndef BRENVO_AUDIO_CODEC_STREAM_H
#define BRENVO_AUDIO_CODEC_STREAM_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "brenvo.h"

namespace brenvo::audio {

// Samples the decoder's output lags its encoder's input: the encoder's
// look-ahead.
constexpr std::size_t kCodecDelay = 40;

// Both throw OutOfMemory when the codec object cannot be made, and Error if
// the codec ever refuses a call.
class FrameEncoder {
public:
    FrameEncoder();
    ~FrameEncoder();
    FrameEncoder(const FrameEncoder&) = delete;
    FrameEncoder& operator=(const FrameEncoder&) = delete;

    // Codes every whole frame there is and appends the frames to out.
    void push(const std::int16_t* samples, std::size_t n, std::vector<std::uint8_t>& out);

    // The input has ended: pads with silence to whole frames covering at
    // least min_samples samples in all (and the last partial frame).
    void finish(std::vector<std::uint8_t>& out, std::uint64_t min_samples = 0);

    std::uint64_t samples_in() const { return samples_in_; }
    std::uint64_t frames() const { return frames_; }

private:
    void code_frame(std::vector<std::uint8_t>& out);

    unsigned long handle_;
    short pending_[BRENVO_FRAME_SAMPLES];
    std::size_t pending_count_ = 0;
    std::uint64_t samples_in_ = 0;
    std::uint64_t frames_ = 0;
};

class FrameDecoder {
public:
    // The first skip output samples are dropped (kCodecDelay aligns the
    // output with the encoder's input).
    explicit FrameDecoder(std::size_t skip = 0);
    ~FrameDecoder();
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    // Decodes one 10-byte frame (ten zero bytes are a lost frame).
    void decode(const std::uint8_t* frame, std::vector<std::int16_t>& out);

    // Conceals one lost frame.
    void lost(std::vector<std::int16_t>& out);

    // The decoder's handle, for layers that drive it through the handle
    // functions themselves (the RTP layer's render); this object still owns
    // and releases it, and skips nothing of what those calls write.
    unsigned long handle() const { return handle_; }

private:
    void emit(const short* samples, std::vector<std::int16_t>& out);

    unsigned long handle_;
    std::size_t skip_;
};

}  // namespace brenvo::audio

#endif
