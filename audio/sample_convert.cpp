/*
 * Rounds and clips floats to 16 bits and averages channels.
 */
#include "sample_convert.h"

#include <cmath>

namespace brenvo::audio {

std::int16_t to_int16(float x) {
    const float scaled = std::round(x * 32768.0f);
    // Both limits are tested before the cast, which is undefined for a value out of range: 1.0
    // scales to 32768 and comes out as 32767.
    if (!(scaled > -32768.0f)) return -32768;  // also NaN
    if (scaled > 32767.0f) return 32767;
    return static_cast<std::int16_t>(scaled);
}

void downmix(const float* interleaved, std::size_t frames, int channels, std::vector<float>& mono) {
    if (channels == 1) {
        mono.insert(mono.end(), interleaved, interleaved + frames);
        return;
    }
    const float scale = 1.0f / static_cast<float>(channels);
    for (std::size_t i = 0; i < frames; i++) {
        float sum = 0;
        for (int c = 0; c < channels; c++) sum += interleaved[i * channels + c];
        mono.push_back(sum * scale);
    }
}

}  // namespace brenvo::audio
