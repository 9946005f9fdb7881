// Sample-rate conversion of a mono stream with libsoxr, at the one quality
// the whole system uses. The output is time-aligned with the input (the
// filter's delay is taken out) and, once finished, holds the input's length
// times the rate ratio.
#ifndef BRENVO_AUDIO_RESAMPLER_H
#define BRENVO_AUDIO_RESAMPLER_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brenvo::audio {

class Resampler {
public:
    // Throws Error when libsoxr refuses the rates.
    Resampler(double from_rate, double to_rate);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Converts n samples and appends what is ready to out.
    void process(const float* in, std::size_t n, std::vector<float>& out);

    // The input has ended: appends the rest of the output.
    void finish(std::vector<float>& out);

    // The same with the output rounded to 16 bits (sample_convert.h).
    void process(const float* in, std::size_t n, std::vector<std::int16_t>& out);
    void finish(std::vector<std::int16_t>& out);

private:
    void run(const float* in, std::size_t n, std::vector<float>& out);
    void move_rounded(std::vector<std::int16_t>& out);  // scratch_ to out

    void* soxr_ = nullptr;  // soxr_t; nullptr when both rates are equal
    std::vector<float> scratch_;
};

}  // namespace brenvo::audio

#endif
