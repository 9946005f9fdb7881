#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "level_check.h"

using brenvo::KernelTable;
using brenvo::L_FRAME;
using brenvo::MAX_16;
using brenvo::MIN_16;
using brenvo::PIT_MAX;
using brenvo::Word16;
using brenvo::Word32;

namespace {

constexpr int kLength = PIT_MAX + L_FRAME;

// Weighted speech: sample i of the buffer is signal[i - pit_max].
struct Buffer {
    std::string name;
    std::vector<Word16> samples;
    int pit_max = PIT_MAX, frame = L_FRAME;
};

void expect_pitch_ol_matches_reference(const Buffer& b) {
    brenvo_test::expect_levels_match_reference(b.name, [&](const KernelTable& t, Word32& flag) {
        return t.pitch_ol(b.samples.data() + b.pit_max, static_cast<Word16>(b.pit_max),
                          static_cast<Word16>(b.frame), flag);
    });
}

// A buffer whose sample i is f(i, signal index i - 143).
Buffer made(std::string name, const std::function<int(int)>& f) {
    Buffer b{std::move(name), std::vector<Word16>(kLength)};
    for (int i = 0; i < kLength; i++) b.samples[i] = static_cast<Word16>(f(i - PIT_MAX));
    return b;
}

int clamp16(double v) { return v > MAX_16 ? MAX_16 : v < MIN_16 ? MIN_16 : static_cast<int>(std::lround(v)); }

// Voiced-like buffers (a pulse train with decaying harmonics and noise) at
// amplitudes that take every scaling: quiet (times 8), as is, and the
// decimated energy saturated (divided by 8).
TEST(PitchOl, VoicedAndNoisyBuffersMatchReference) {
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::uniform_int_distribution<int> period(20, 143);
    for (double amplitude : {3.0, 40.0, 600.0, 4000.0, 12000.0, 32767.0}) {
        for (int n = 0; n < 12; n++) {
            const int p = period(rng);
            const double mix = n % 4 * 0.3;
            expect_pitch_ol_matches_reference(made(
                "period " + std::to_string(p) + ", amplitude " + std::to_string(amplitude), [&](int i) {
                    const double phase = 2 * M_PI * (i + 1000) / p;
                    const double v = std::cos(phase) + 0.5 * std::cos(2 * phase) + 0.3 * std::sin(3 * phase);
                    return clamp16(amplitude * ((1 - mix) * v / 1.8 + mix * noise(rng)));
                }));
        }
    }
}

// Full-scale and -32768 samples, equal correlations everywhere, a quiet
// decimated half with loud samples in the other half (whose shift by 3
// saturates and whose correlations break the bound), other sizes.
TEST(PitchOl, SaturatingAndTiedBuffersMatchReference) {
    const std::vector<Buffer> cases = {
        made("all zero", [](int) { return 0; }),
        made("constant", [](int) { return 1000; }),
        made("all -32768", [](int) { return MIN_16; }),
        made("alternating full scale", [](int i) { return i % 2 ? MAX_16 : MIN_16; }),
        made("period 2 at full scale", [](int i) { return (i / 2) % 2 ? MAX_16 : MIN_16; }),
        made("quiet odd samples, loud even ones", [](int i) { return i % 2 ? 1 : 20000 - 60 * (i % 37); }),
        made("quiet odd samples, -32768 even ones", [](int i) { return i % 2 ? 0 : MIN_16; }),
        made("quiet odd samples, loud history only", [](int i) { return i % 2 || i >= 0 ? 100 : 30000; }),
        made("decimated energy just under 2^31", [](int i) { return i % 2 ? 3096 : 2000; }),
        made("decimated energy just over 2^31", [](int i) { return i % 2 ? 3097 : 2000; }),
        made("decimated energy just under 2^20", [](int i) { return i % 2 ? 68 : 3000; }),
        made("pulses of both signs", [](int i) { return i % 57 == 0 ? MIN_16 : i % 29 == 0 ? MAX_16 : 0; }),
        [] {
            Buffer b = made("shorter frame", [](int i) { return 300 * ((i * 7) % 23) - 3000; });
            b.frame = 60;
            return b;
        }(),
    };
    for (const Buffer& b : cases) expect_pitch_ol_matches_reference(b);
}

// The loud even samples of this buffer put every correlation beyond the
// bound (the fast search must hand it to the reference), and some of its
// correlations saturate, so plain sums would go wrong.
TEST(PitchOl, FallbackIsTakenAndExact) {
    const Buffer b = made("quiet odd samples, loud even ones", [](int i) { return i % 2 ? 1 : 20000 - 60 * (i % 37); });
    // The decimated (odd) energy is tiny, so every sample is multiplied by 8:
    // the even ones (17840 and more) saturate at 32767.
    int64_t frame = 0, even = 0;
    for (int i = -PIT_MAX + 1; i < L_FRAME; i += 2) {
        even += int64_t{MAX_16} * MAX_16;
        if (i >= 0) frame += int64_t{MAX_16} * MAX_16;
    }
    // Both sums are near 2^36, so the product is compared in double (exact enough that far apart).
    EXPECT_GT(static_cast<double>(frame) * static_cast<double>(even), std::ldexp(1.0, 60) - std::ldexp(1.0, 30)) << "the bound holds: no fallback";
    EXPECT_GT(2 * frame, brenvo::MAX_32) << "no correlation saturates: the fallback proves nothing";
    expect_pitch_ol_matches_reference(b);
}

}  // namespace
