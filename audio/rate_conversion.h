// The way between any audio and the codec's 16-bit mono 8 kHz, both ways.
#ifndef BRENVO_AUDIO_RATE_CONVERSION_H
#define BRENVO_AUDIO_RATE_CONVERSION_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "resampler.h"

namespace brenvo::audio {

// The codec's sample rate, Hz.
constexpr int kCodecRate = 8000;

// The sample rates of files read and written, Hz: from 1 kHz, below which
// no speech band is left to code (and the way to 8 kHz would multiply the
// samples more than eightfold, so a header could make a small file take
// gigabytes), to 768 kHz, the highest rate audio is recorded at. A header
// outside them is broken.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 768000;

// The range and the reason, for messages: "1000 to 768000 Hz (...)".
extern const char kRateRange[];

// Interleaved float frames at any rate and channel count in; 16-bit mono at
// 8 kHz out: down-mixed, resampled, rounded. 8 kHz mono 16-bit input comes
// out unchanged.
class ToCodecRate {
public:
    ToCodecRate(int rate, int channels);
    void push(const float* interleaved, std::size_t frames, std::vector<std::int16_t>& out);
    void finish(std::vector<std::int16_t>& out);

private:
    int channels_;
    Resampler resampler_;
    std::vector<float> mono_;
};

// 16-bit mono at 8 kHz in; 16-bit mono at rate out.
class FromCodecRate {
public:
    explicit FromCodecRate(int rate);
    void push(const std::int16_t* samples, std::size_t n, std::vector<std::int16_t>& out);
    void finish(std::vector<std::int16_t>& out);

private:
    bool identity_;
    Resampler resampler_;
    std::vector<float> in_;
};

}  // namespace brenvo::audio

#endif
