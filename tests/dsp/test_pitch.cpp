// The pitch family: every level against the reference, on random and
// saturating chains, weighted speech and excitation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "level_check.h"
#include "words.h"

using brenvo::DspTables;
using brenvo::L_FRAME;
using brenvo::MAX_16;
using brenvo::MAX_32;
using brenvo::MIN_16;
using brenvo::MIN_32;
using brenvo::PIT_MAX;
using brenvo::Word16;
using brenvo::Word32;
using brenvo_test::random_words;

namespace mac_chain_tests {
struct Chain {
    std::string name;
    Word32 acc;
    std::vector<Word16> x, y;
};

void expect_chain_matches_reference(const Chain& c) {
    brenvo_test::expect_levels_match_reference(c.name, [&](const DspTables& t, Word32& flag) {
        return t.pitch.mac_chain(c.acc, c.x.data(), c.y.data(), static_cast<int>(c.x.size()), flag);
    });
}

// n copies of a, then m copies of b.
std::vector<Word16> runs(int n, Word16 a, int m = 0, Word16 b = 0) {
    std::vector<Word16> v(n, a);
    v.insert(v.end(), m, b);
    return v;
}

// The b for which n products 3000 * b, doubled, add up to about 1.5 * 2^31
// (as far as 16 bits reach).
Word16 reach(int n) { return static_cast<Word16>(std::min(32767, 536870 / n)); }

// Lengths around the SIMD widths, tails of every size, and the codec's own.
const int kLengths[] = {0, 1, 2, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 40, 41, 80, 143, 230, 239, 240, 300};

TEST(MacChain, RandomInputsMatchReference) {
    std::mt19937 rng(9);
    for (int amplitude : {100, 3000, 12000, 32768}) {
        std::uniform_int_distribution<int> sample(-amplitude, amplitude - 1);
        for (int n : kLengths) {
            for (Word32 acc : {Word32{0}, Word32{1}, Word32{-777777}, static_cast<Word32>(rng())}) {
                Chain c{"random, amplitude " + std::to_string(amplitude) + ", n " + std::to_string(n) +
                            ", acc " + std::to_string(acc),
                        acc, {}, {}};
                for (int i = 0; i < n; i++) {
                    c.x.push_back(static_cast<Word16>(sample(rng)));
                    c.y.push_back(static_cast<Word16>(sample(rng)));
                }
                expect_chain_matches_reference(c);
            }
        }
    }
}

// Chains that end exactly at a 32-bit limit or one step past it: 8 products
// of +-100*100, doubled, are 160000.
TEST(MacChain, SumsEndingAtTheLimitsMatchReference) {
    const std::vector<Word16> hundreds = runs(8, 100), minus = runs(8, -100);
    const std::vector<Chain> cases = {
        {"exactly MAX_32", MAX_32 - 160000, hundreds, hundreds},
        {"one past MAX_32 at the last step", MAX_32 - 159999, hundreds, hundreds},
        {"exactly MIN_32", MIN_32 + 160000, hundreds, minus},
        {"one past MIN_32 at the last step", MIN_32 + 159999, hundreds, minus},
        {"MAX_32, nothing added", MAX_32, runs(8, 0), runs(8, 0)},
        {"MIN_32, nothing added", MIN_32, runs(8, 0), runs(8, 0)},
        {"MIN_32, empty chain", MIN_32, {}, {}},
    };
    for (const Chain& c : cases) expect_chain_matches_reference(c);
}

// Full-scale values, -32768 products and long sums that hit the limits in
// the middle, each at a length with a full SIMD body and with odd tails.
TEST(MacChain, SaturatingChainsMatchReference) {
    for (int n : {16, 40, 80, 83, 240}) {
        const int half = n / 2;
        const std::string at = ", n " + std::to_string(n);
        const std::vector<Chain> cases = {
            {"-32768 * -32768 throughout" + at, 0, runs(n, -32768), runs(n, -32768)},
            {"-32768 * 32767 throughout" + at, 0, runs(n, -32768), runs(n, 32767)},
            {"one -32768 * -32768 among small products" + at, -5, runs(half, 3, n - half, -32768),
             runs(half, -2, n - half, 0)},
            {"32767 * 32767 throughout" + at, 1, runs(n, 32767), runs(n, 32767)},
            {"up to MAX_32 and back down" + at, 0, runs(n, 32767), runs(half, 32767, n - half, -32767)},
            {"down to MIN_32 and back up" + at, 0, runs(n, 32767), runs(half, -32767, n - half, 32767)},
            {"crosses MAX_32 two thirds into a long sum" + at, 1, runs(n, 3000), runs(n, reach(n))},
            {"crosses MAX_32 and comes back" + at, 0, runs(n, 3000),
             runs(half, reach(half), n - half, static_cast<Word16>(-reach(half)))},
            {"starts at MIN_32 and rises" + at, MIN_32, runs(n, 5), runs(n, 5)},
        };
        for (const Chain& c : cases) expect_chain_matches_reference(c);
    }
}

// A chain that saturates and comes back breaks the bound, and its plain
// wide sum is wrong: a fast version that skipped the exact loop would fail.
TEST(MacChain, FallbackIsTakenAndExact) {
    const Chain c{"up to MAX_32 and back down", 0, runs(40, 20000), runs(20, 20000, 20, -20000)};
    int64_t xx = 0, yy = 0, xy = 0;
    for (size_t i = 0; i < c.x.size(); i++) {
        xx += c.x[i] * c.x[i];
        yy += c.y[i] * c.y[i];
        xy += c.x[i] * c.y[i];
    }
    EXPECT_GT(xx + yy, MAX_32) << "the bound holds, so this chain would not reach the fallback";

    Word32 flag = 0;
    const DspTables reference = brenvo::dsp_tables(brenvo::KernelLevel::reference);
    const Word32 exact = reference.pitch.mac_chain(c.acc, c.x.data(), c.y.data(), 40, flag);
    EXPECT_EQ(flag, 1);
    EXPECT_NE(exact, c.acc + 2 * xy) << "the wide sum is right here, so the test proves nothing";

    expect_chain_matches_reference(c);
}

}  // namespace mac_chain_tests

namespace pitch_ol_tests {
constexpr int kLength = PIT_MAX + L_FRAME;

// Weighted speech: sample i of the buffer is signal[i - pit_max].
struct Buffer {
    std::string name;
    std::vector<Word16> samples;
    int pit_max = PIT_MAX, frame = L_FRAME;
};

void expect_pitch_ol_matches_reference(const Buffer& b) {
    brenvo_test::expect_levels_match_reference(b.name, [&](const DspTables& t, Word32& flag) {
        return t.pitch.pitch_ol(b.samples.data() + b.pit_max, static_cast<Word16>(b.pit_max),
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

}  // namespace pitch_ol_tests

namespace pitch_search_tests {
constexpr int kHistory = 160;  // excitation before the subframe

struct Search {
    std::vector<Word16> dn;
    std::vector<Word16> exc;  // kHistory samples, then the subframe's 40
    Word16 t_min, t_max;
};

void expect_search_matches_reference(const std::string& what, const Search& s) {
    brenvo_test::expect_levels_match_reference(what, [&](const DspTables& t, Word32& flag) {
        return t.pitch.pitch_search(s.dn.data(), s.exc.data() + kHistory, s.t_min, s.t_max, flag);
    });
}

// Windows of 7 and 10 delays as the encoder searches, any width up to 20
// (one and two vectors of delays, and past them), at every amplitude.
TEST(PitchSearch, RandomInputsMatchReference) {
    std::mt19937 rng(50);
    const std::pair<int, int> windows[] = {{20, 26}, {137, 143}, {40, 49}, {134, 143}, {60, 60},
                                           {30, 37}, {30, 38}, {100, 115}, {100, 116}, {21, 40}};
    for (const auto& w : windows)
        for (int a_dn : {1, 8191, 32768})
            for (int a_exc : {0, 300, 6000, 32768})
                expect_search_matches_reference(
                    "random, delays " + std::to_string(w.first) + ".." + std::to_string(w.second) + ", dn " +
                        std::to_string(a_dn) + ", exc " + std::to_string(a_exc),
                    Search{random_words(rng, 40, a_dn), random_words(rng, kHistory + 40, a_exc),
                           static_cast<Word16>(w.first), static_cast<Word16>(w.second)});
}

// Periodic excitation with equal correlations at several delays (the
// smallest stays), an empty range, and full-scale inputs whose correlations
// saturate or differ by more than 2^31 (L_sub saturates).
TEST(PitchSearch, TiesEmptyRangesAndSaturationMatchReference) {
    std::vector<Word16> periodic(kHistory + 40), impulse(40, 0), alternating(kHistory + 40);
    for (size_t i = 0; i < periodic.size(); i++) periodic[i] = i % 5 == 0 ? 1000 : 0;
    for (size_t i = 0; i < alternating.size(); i++) alternating[i] = i % 2 ? -32768 : 32767;
    impulse[0] = 8000;
    const std::vector<Word16> full_dn(40, 32767), low_dn(40, -32768);
    const std::vector<Word16> full_exc(kHistory + 40, 32767), low_exc(kHistory + 40, -32768);
    const struct {
        std::string name;
        Search s;
    } cases[] = {
        {"periodic excitation: ties every 5 delays", {impulse, periodic, 20, 29}},
        {"zero correlations everywhere", {std::vector<Word16>(40, 0), full_exc, 40, 49}},
        {"empty range", {full_dn, full_exc, 50, 49}},
        {"full scale: every sum saturates", {full_dn, full_exc, 20, 26}},
        {"-32768 products", {low_dn, low_exc, 134, 143}},
        {"sums swinging between the limits", {full_dn, alternating, 40, 49}},
        {"negative saturation", {low_dn, full_exc, 100, 109}},
    };
    for (const auto& c : cases) expect_search_matches_reference(c.name, c.s);
}

// Full-scale sums saturate: the plain wide sums would all tie at a huge
// value and pick another delay than the saturating chains.
TEST(PitchSearch, FallbackIsTakenAndExact) {
    std::vector<Word16> exc(kHistory + 40);
    for (size_t i = 0; i < exc.size(); i++) exc[i] = static_cast<Word16>(30000 - static_cast<int>(i) * 100);
    const Search s{std::vector<Word16>(40, 32767), exc, 40, 49};
    Word32 flag = 0;
    const Word16 exact = brenvo::dsp_tables(brenvo::KernelLevel::reference)
                             .pitch.pitch_search(s.dn.data(), s.exc.data() + kHistory, s.t_min, s.t_max, flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(exact, 40) << "saturated sums tie, so the first delay stays";
    expect_search_matches_reference("full-scale dn against a loud falling excitation", s);
}

}  // namespace pitch_search_tests
