// Deterministic test signals, for tests that need no recordings.
#ifndef BRENVO_TEST_ENCODER_SIGNALS_H
#define BRENVO_TEST_ENCODER_SIGNALS_H

#include <cmath>
#include <cstdint>
#include <vector>

namespace test_signals {

// Uniform full-range noise from a fixed-seed linear congruential generator.
inline std::vector<short> noise(size_t n, uint32_t seed, int amplitude = 32767) {
    std::vector<short> x(n);
    for (auto& v : x) {
        seed = seed * 1664525u + 1013904223u;
        const int r = static_cast<int>(seed >> 16) - 32768;  // -32768..32767
        v = static_cast<short>(static_cast<long>(r) * amplitude / 32768);
    }
    return x;
}

// A voiced-speech stand-in: a gliding 100..180 Hz pulse-like tone with a few
// formant-ish harmonics, amplitude swells and a little noise.
inline std::vector<short> voiced(size_t n, uint32_t seed = 1) {
    std::vector<short> x = noise(n, seed, 300);
    double phase = 0.0;
    for (size_t i = 0; i < n; i++) {
        const double t = static_cast<double>(i) / 8000.0;
        const double f0 = 140.0 + 40.0 * std::sin(2.0 * M_PI * 0.7 * t);
        phase += 2.0 * M_PI * f0 / 8000.0;
        const double env = 0.55 + 0.45 * std::sin(2.0 * M_PI * 1.3 * t);
        double s = 0.0;
        for (int h = 1; h <= 12; h++) {
            const double formant = std::exp(-std::pow((h * f0 - 700.0) / 400.0, 2.0)) +
                                   0.5 * std::exp(-std::pow((h * f0 - 1500.0) / 500.0, 2.0));
            s += (0.15 + formant) * std::sin(h * phase);
        }
        // Through long: a peak past 16 bits wraps (as it always has) instead
        // of converting an out-of-range double, which is undefined.
        x[i] = static_cast<short>(static_cast<long>(x[i] + 5000.0 * env * s));
    }
    return x;
}

}  // namespace test_signals

#endif
