// Sample conversions between the file side (float, any channel count) and
// the codec side (16-bit mono).
#ifndef BRENVO_AUDIO_SAMPLE_CONVERT_H
#define BRENVO_AUDIO_SAMPLE_CONVERT_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brenvo::audio {

// Full scale: 16-bit sample s is s / 32768 as a float, so the conversion both
// ways is exact for every 16-bit value.
inline float to_float(std::int16_t s) { return static_cast<float>(s) * (1.0f / 32768.0f); }

// Rounds to the nearest 16-bit value (halves away from zero) and clips.
std::int16_t to_int16(float x);

// Appends the mean of the channels of each interleaved frame to mono.
void downmix(const float* interleaved, std::size_t frames, int channels, std::vector<float>& mono);

}  // namespace brenvo::audio

#endif
