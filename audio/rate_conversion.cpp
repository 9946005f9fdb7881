/*
 * Joins down-mixing, sample conversion and resampling into one streaming path to the codec's rate
 * and one back. Push may be called repeatedly and appends to out; finish comes last, to bring out
 * what the resampler still holds.
 */
#include "rate_conversion.h"

#include "sample_convert.h"

namespace brenvo::audio {

// This text repeats kMinRate and kMaxRate by hand, so it must change with them.
const char kRateRange[] =
    "1000 to 768000 Hz (below 1 kHz no speech is left to code, and no audio is recorded above 768 kHz)";

ToCodecRate::ToCodecRate(int rate, int channels) : channels_(channels), resampler_(rate, kCodecRate) {}

void ToCodecRate::push(const float* interleaved, std::size_t frames, std::vector<std::int16_t>& out) {
    // downmix appends, so without this clear the previous block would be resampled again.
    mono_.clear();
    downmix(interleaved, frames, channels_, mono_);
    resampler_.process(mono_.data(), mono_.size(), out);
}

void ToCodecRate::finish(std::vector<std::int16_t>& out) { resampler_.finish(out); }

FromCodecRate::FromCodecRate(int rate) : identity_(rate == kCodecRate), resampler_(kCodecRate, rate) {}

// At 8 kHz the samples pass untouched, not through float and back.
void FromCodecRate::push(const std::int16_t* samples, std::size_t n, std::vector<std::int16_t>& out) {
    if (identity_) {
        out.insert(out.end(), samples, samples + n);
        return;
    }
    in_.clear();
    for (std::size_t i = 0; i < n; i++) in_.push_back(to_float(samples[i]));
    resampler_.process(in_.data(), in_.size(), out);
}

// At 8 kHz push bypassed the resampler, so this appends nothing.
void FromCodecRate::finish(std::vector<std::int16_t>& out) { resampler_.finish(out); }

}  // namespace brenvo::audio
