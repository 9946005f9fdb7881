/*
 * Chains resampling and coding, each stage appending to a buffer that the next one reads. pcm_
 * holds the 8 kHz samples of a single call; the round trip adds decoded_ and resampled_, which
 * emit() empties. finish() drains the stages in the order of the data, because a stage may still
 * hold samples the next one needs.
 */
#include "coding_streams.h"

#include <algorithm>

namespace brenvo::audio {

void EncodeStream::push(const float* interleaved, std::size_t frames, std::vector<std::uint8_t>& out) {
    pcm_.clear();
    to_codec_.push(interleaved, frames, pcm_);
    encoder_.push(pcm_.data(), pcm_.size(), out);
}

void EncodeStream::finish(std::vector<std::uint8_t>& out) {
    pcm_.clear();
    to_codec_.finish(pcm_);
    // The resampler's tail has to reach the encoder before the encoder pads its last frame, or
    // silence would land inside the audio.
    encoder_.push(pcm_.data(), pcm_.size(), out);
    encoder_.finish(out);
}

void DecodeStream::push(const std::uint8_t* frames, std::size_t bytes, std::vector<std::int16_t>& out) {
    pcm_.clear();
    for (std::size_t at = 0; at + BRENVO_FRAME_BYTES <= bytes; at += BRENVO_FRAME_BYTES)
        decoder_.decode(frames + at, pcm_);
    from_codec_.push(pcm_.data(), pcm_.size(), out);
}

void RoundtripStream::push(const float* interleaved, std::size_t frames, std::vector<std::int16_t>& out) {
    in_ += frames;
    pcm_.clear();
    to_codec_.push(interleaved, frames, pcm_);
    channel_.push(pcm_.data(), pcm_.size(), decoded_);
    from_codec_.push(decoded_.data(), decoded_.size(), resampled_);
    emit(out);
}

// Both resamplers and the channel keep the time line, so only the last few
// samples of a resampled stream can differ from the input's length: they are
// cut off or made up with silence.
void RoundtripStream::finish(std::vector<std::int16_t>& out) {
    pcm_.clear();
    to_codec_.finish(pcm_);
    channel_.push(pcm_.data(), pcm_.size(), decoded_);
    channel_.finish(decoded_);
    from_codec_.push(decoded_.data(), decoded_.size(), resampled_);
    from_codec_.finish(resampled_);
    emit(out);
    // Not negative, as emit() keeps out_ from passing in_. With in_ 1000 and out_ 990, ten zeros
    // are added.
    out.insert(out.end(), static_cast<std::size_t>(in_ - out_), 0);
    out_ = in_;
}

void RoundtripStream::emit(std::vector<std::int16_t>& out) {
    // Samples beyond the input's length are dropped: with 100 still owed and 130 resampled, 30 are
    // discarded.
    const std::size_t n = std::min<std::size_t>(resampled_.size(), static_cast<std::size_t>(in_ - out_));
    out.insert(out.end(), resampled_.begin(), resampled_.begin() + static_cast<std::ptrdiff_t>(n));
    out_ += n;
    decoded_.clear();
    resampled_.clear();
}

}  // namespace brenvo::audio
