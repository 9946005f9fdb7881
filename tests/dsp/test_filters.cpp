// The filters family: every level against the reference, on random, full-scale
// and saturating inputs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "level_check.h"
#include "tab_ld8a.h"
#include "words.h"

using brenvo::DspTables;
using brenvo::HighPassMemory;
using brenvo::Word16;
using brenvo::Word32;
using brenvo_test::alternating;
using brenvo_test::random_words;

namespace syn_filt_tests {
struct Call {
    std::string name;
    std::vector<Word16> a, x, mem;
    int update;
};

// Outputs, then the memory after the call.
std::vector<Word16> run(const DspTables& t, const Call& c, Word32& flag) {
    std::vector<Word16> y(c.x.size() + 3, 7777), mem = c.mem;  // 3 guards past the end
    t.filters.syn_filt(c.a.data(), c.x.data(), y.data(), static_cast<int>(c.x.size()), mem.data(), c.update, flag);
    y.insert(y.end(), mem.begin(), mem.end());
    return y;
}

void expect_matches_reference(const Call& c) {
    brenvo_test::expect_levels_match_reference(c.name, [&](const DspTables& t, Word32& flag) { return run(t, c, flag); });
}

const std::vector<Word16> kSpeechFilter = {4096, -6000, 4500, -2000, 900, -300, 200, -150, 100, -50, 20};

TEST(SynFiltKernel, RandomInputsMatchReference) {
    std::mt19937 rng(5);
    for (int amplitude : {100, 3000, 20000, 32768})
        for (int lg : {0, 1, 3, 4, 5, 8, 11, 22, 40, 90})
            for (int update : {0, 1}) {
                const std::string at = "amplitude " + std::to_string(amplitude) + ", lg " + std::to_string(lg);
                expect_matches_reference({"speech filter, " + at, kSpeechFilter, random_words(rng, lg, amplitude),
                                          random_words(rng, 10, amplitude), update});
                // Random coefficients: large sums, saturated outputs and the fallback.
                std::vector<Word16> a = random_words(rng, 11, amplitude);
                a[0] = 4096;
                expect_matches_reference({"random filter, " + at, a, random_words(rng, lg, amplitude),
                                          random_words(rng, 10, amplitude), update});
            }
}

TEST(SynFiltKernel, SaturatingInputsMatchReference) {
    std::vector<Word16> minus(11, -32768), resonant = {4096, -8000, 3990, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<Call> cases = {
        {"-32768 * -32768 in the input tap", minus, std::vector<Word16>(40, -32768), std::vector<Word16>(10, 0), 1},
        {"-32768 * -32768 in the fed-back taps", minus, std::vector<Word16>(40, 0), std::vector<Word16>(10, -32768), 1},
        {"full-scale square wave through a resonance", resonant, alternating(40, 32767, -32768),
         std::vector<Word16>(10, 0), 1},
        {"outputs that grow past the bound mid-call", resonant, std::vector<Word16>(40, 300), std::vector<Word16>(10, 0),
         1},
        // Outputs 0 and 1 leave the bound, and output 2's chain saturates on them and comes back.
        {"outputs past the bound feed a saturating sum at once", {4096, -32767, 32767, 0, 0, 0, 0, 0, 0, 0, 0},
         std::vector<Word16>(8, -32768), std::vector<Word16>(10, 0), 1},
        {"saturated memory", kSpeechFilter, std::vector<Word16>(22, 1000), alternating(10, 32767, -32768), 0},
        // Memory past the bound: the chain saturates at its second term and the
        // plain sum is 0 (4096 * 32767 + 32767 * 32768 - 32767 * 32767 - 32767 * 4097),
        // an output well within the cap that only the memory's bound rejects.
        {"memory past the bound, a plain sum of 0", {4096, 32767, 32767, 32767, 0, 0, 0, 0, 0, 0, 0}, {32767},
         {0, 0, 0, 0, 0, 0, 0, 4097, 32767, -32768}, 1},
        {"a0 full scale", {32767, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, alternating(40, 32767, -32768),
         std::vector<Word16>(10, 5), 1},
    };
    for (const Call& c : cases) expect_matches_reference(c);
}

// In place (y = x) with the memory inside the same array, as the post-filter computes its impulse response.
TEST(SynFiltKernel, InPlaceWithMemoryInTheArrayMatchesReference) {
    std::vector<std::vector<Word16>> results;
    for (brenvo::KernelLevel level : {brenvo::KernelLevel::reference, brenvo::KernelLevel::scalar, brenvo::KernelLevel::sse2,
                                      brenvo::KernelLevel::avx2, brenvo::KernelLevel::neon}) {
        if (!brenvo::kernel_level_supported(level)) continue;
        std::vector<Word16> h(22, 0);
        for (int i = 0; i < 11; i++) h[static_cast<size_t>(i)] = kSpeechFilter[static_cast<size_t>(i)];
        Word32 flag = 0;
        brenvo::dsp_tables(level).filters.syn_filt(kSpeechFilter.data(), h.data(), h.data(), 22, &h[11], 0, flag);
        h.push_back(static_cast<Word16>(flag));
        results.push_back(h);
    }
    for (const std::vector<Word16>& r : results) EXPECT_EQ(r, results.front());
}

// A first output whose chain saturates and comes back: its plain wide sum
// differs, so a fast version that skipped the exact operators would fail.
TEST(SynFiltKernel, FallbackIsTakenAndExact) {
    const Call c{"saturates and comes back", {32767, -32767, 32767, 0, 0, 0, 0, 0, 0, 0, 0},
                 std::vector<Word16>(8, 32767), {0, 0, 0, 0, 0, 0, 0, 0, 32767, 32767}, 1};
    Word32 flag = 0;
    const std::vector<Word16> exact = run(brenvo::dsp_tables(brenvo::KernelLevel::reference), c, flag);
    EXPECT_EQ(flag, 1);
    // Plain: a0 x - a1 y[-1] - a2 y[-2] = 32767^2 (1 + 1 - 1), which the reference saturates on the way.
    const int64_t plain = 32767LL * 32767;
    EXPECT_NE(exact[0], static_cast<Word16>(std::min<int64_t>(32767, (plain + 2048) >> 12)));
    expect_matches_reference(c);
}

}  // namespace syn_filt_tests

namespace residu_tests {
struct Call {
    std::string name;
    std::vector<Word16> a, x;  // x: 10 samples of history first
};

std::vector<Word16> run(const DspTables& t, const Call& c, Word32& flag) {
    const int lg = static_cast<int>(c.x.size()) - 10;
    std::vector<Word16> y(static_cast<size_t>(lg) + 3, 7777);  // 3 guards past the end
    t.filters.residu(c.a.data(), c.x.data() + 10, y.data(), lg, flag);
    return y;
}

void expect_matches_reference(const Call& c) {
    brenvo_test::expect_levels_match_reference(c.name, [&](const DspTables& t, Word32& flag) { return run(t, c, flag); });
}

TEST(ResiduKernel, RandomInputsMatchReference) {
    std::mt19937 rng(6);
    const std::vector<Word16> speech_filter = {4096, -6000, 4500, -2000, 900, -300, 200, -150, 100, -50, 20};
    for (int amplitude : {100, 3000, 20000, 32768})
        for (int lg : {0, 1, 7, 8, 9, 15, 16, 17, 40, 80}) {
            const std::string at = "amplitude " + std::to_string(amplitude) + ", lg " + std::to_string(lg);
            expect_matches_reference({"speech filter, " + at, speech_filter, random_words(rng, lg + 10, amplitude)});
            expect_matches_reference(
                {"random filter, " + at, random_words(rng, 11, amplitude), random_words(rng, lg + 10, amplitude)});
        }
}

TEST(ResiduKernel, SaturatingInputsMatchReference) {
    const std::vector<Word16> minus(11, -32768), big = {4096, 32767, -32768, 32767, -32768, 0, 0, 0, 0, 0, 0};
    const std::vector<Call> cases = {
        {"-32768 * -32768 throughout", minus, std::vector<Word16>(50, -32768)},
        {"full-scale square wave, large taps", big, alternating(50, 32767, -32768)},
        {"outputs just past the rounding limit", {4096, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, std::vector<Word16>(50, 32767)},
        {"a shift that saturates", {8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, alternating(50, 20000, -20000)},
    };
    for (const Call& c : cases) expect_matches_reference(c);
}

// Output 0 saturates at its second tap and comes back with the third: the
// plain wide sum differs, so only the exact operators give it.
TEST(ResiduKernel, FallbackIsTakenAndExact) {
    std::vector<Word16> x(50, 0);
    x[10] = 32767;  // x[0]
    x[9] = 32767;   // x[-1]
    x[8] = -32767;  // x[-2]
    const Call c{"saturates and comes back", {32767, 32767, 32767, 0, 0, 0, 0, 0, 0, 0, 0}, x};
    Word32 flag = 0;
    const std::vector<Word16> exact = run(brenvo::dsp_tables(brenvo::KernelLevel::reference), c, flag);
    EXPECT_EQ(flag, 1);
    EXPECT_NE(exact[0], 32767) << "the plain sum 32767^2 rounds to 32767 after the shift";
    expect_matches_reference(c);
}

}  // namespace residu_tests

namespace pred_lt_3_tests {
constexpr int kHistory = 154;  // the codec's excitation history

struct Call {
    std::string name;
    std::vector<Word16> exc;  // kHistory samples of history, then room for the outputs
    int T0, frac, n;
};

// The whole buffer after the call: outputs written in place, history untouched.
std::vector<Word16> run(const DspTables& t, const Call& c, Word32& flag) {
    std::vector<Word16> exc = c.exc;
    t.filters.pred_lt_3(exc.data() + kHistory, c.T0, c.frac, c.n, flag);
    return exc;
}

void expect_matches_reference(const Call& c) {
    brenvo_test::expect_levels_match_reference(c.name, [&](const DspTables& t, Word32& flag) { return run(t, c, flag); });
}

std::string where(int T0, int frac, int n) {
    return ", T0 " + std::to_string(T0) + ", frac " + std::to_string(frac) + ", n " + std::to_string(n);
}

// Delays around the step length and the self-reading limits, every phase, odd lengths.
TEST(PredLt3Kernel, RandomInputsMatchReference) {
    std::mt19937 rng(7);
    for (int amplitude : {300, 18000, 32768})
        for (int T0 : {10, 17, 18, 19, 20, 27, 28, 39, 40, 60, 143})
            for (int frac : {-1, 0, 1})
                for (int n : {0, 1, 7, 8, 9, 40, 41}) {
                    std::vector<Word16> exc = random_words(rng, kHistory + 48, amplitude);
                    expect_matches_reference(
                        {"amplitude " + std::to_string(amplitude) + where(T0, frac, n), exc, T0, frac, n});
                }
}

TEST(PredLt3Kernel, SaturatingInputsMatchReference) {
    for (int T0 : {20, 40, 80})
        for (int frac : {-1, 0, 1}) {
            const std::vector<Call> cases = {
                {"full-scale square wave" + where(T0, frac, 40), alternating(kHistory + 40, 32767, -32768), T0, frac, 40},
                {"-32768 throughout" + where(T0, frac, 40), std::vector<Word16>(kHistory + 40, -32768), T0, frac, 40},
                {"32767 throughout" + where(T0, frac, 40), std::vector<Word16>(kHistory + 40, 32767), T0, frac, 40},
                {"just above the bound" + where(T0, frac, 40), alternating(kHistory + 40, 18100, -18100), T0, frac, 40},
            };
            for (const Call& c : cases) expect_matches_reference(c);
        }
    // A phase outside -1..1 reads other taps of the table: the exact path only.
    expect_matches_reference({"frac 2", alternating(kHistory + 40, 100, -100), 60, 2, 40});
}

// The last output's taps all pushed the same way by history samples at the
// bound's limit and just below it: its rounding saturates (flag 1) or gives
// 32767 or less without saturating, and only the last output sets the flag.
TEST(PredLt3Kernel, LastOutputAtTheRoundingLimitMatchesReference) {
    const int T0 = 60, n = 40;
    for (int frac : {-1, 0, 1}) {
        const int phase = frac == 1 ? 2 : -frac, D = T0 + (frac == 1 ? 1 : 0);
        int32_t taps = 0;
        for (int i = 0; i < 10; i++) taps += std::abs(brenvo::inter_3l[phase + 3 * i]) + std::abs(brenvo::inter_3l[3 - phase + 3 * i]);
        const int cap = static_cast<int>((brenvo::MAX_32 / 2) / taps);
        for (int below : {0, 1, 2, 40}) {
            std::vector<Word16> exc(kHistory + n, 0);
            for (int i = 0; i < 10; i++) {  // x0[j - i] and x0[j + 1 + i] of output j = n - 1
                const Word16 back = brenvo::inter_3l[phase + 3 * i], ahead = brenvo::inter_3l[3 - phase + 3 * i];
                const int v = cap - below;
                exc[static_cast<size_t>(kHistory + n - 1 - D - i)] = static_cast<Word16>(back < 0 ? -v : v);
                exc[static_cast<size_t>(kHistory + n - D + i)] = static_cast<Word16>(ahead < 0 ? -v : v);
            }
            expect_matches_reference({std::to_string(below) + " below the bound" + where(T0, frac, n), exc, T0, frac, n});
        }
    }
}

// History samples at the bound in random signs, for delays short enough
// that the call reads its own outputs: outputs reach past the bound (up to
// 1.8 times the largest sample), so the later outputs that read them must
// be made with the operators (their chains saturate and come back).
TEST(PredLt3Kernel, OutputsBeyondTheBoundReadAgainMatchReference) {
    std::mt19937 rng(11);
    for (int frac : {-1, 0, 1}) {
        const int phase = frac == 1 ? 2 : -frac;
        int32_t taps = 0;
        for (int i = 0; i < 10; i++) taps += std::abs(brenvo::inter_3l[phase + 3 * i]) + std::abs(brenvo::inter_3l[3 - phase + 3 * i]);
        const int cap = static_cast<int>((brenvo::MAX_32 / 2) / taps);
        for (int T0 : {18, 20, 24, 27})
            for (int pattern = 0; pattern < 8; pattern++) {
                std::vector<Word16> exc(kHistory + 40, 0);
                for (int i = 0; i < kHistory; i++) exc[static_cast<size_t>(i)] = static_cast<Word16>(rng() & 1 ? cap : -cap);
                expect_matches_reference({"signs " + std::to_string(pattern) + where(T0, frac, 40), exc, T0, frac, 40});
            }
    }
}

// The chain of output 0 saturates at its third term and comes back: its
// plain wide sum differs, so only the exact operators give it.
TEST(PredLt3Kernel, FallbackIsTakenAndExact) {
    const int T0 = 60;
    std::vector<Word16> exc(kHistory + 40, 0);
    // Terms in chain order: (exc[-T0 - i], inter_3l[3i]) then (exc[-T0 + 1 + i], inter_3l[3 + 3i]).
    int64_t plain = 0;
    int term = 0;
    for (int i = 0; i < 10; i++)
        for (int side = 0; side < 2; side++, term++) {
            const Word16 c = brenvo::inter_3l[side == 0 ? 3 * i : 3 + 3 * i];
            const int at = kHistory + (side == 0 ? -T0 - i : -T0 + 1 + i);
            const bool up = term < 3;  // the first three terms push past MAX_32, the rest pull back
            exc[static_cast<size_t>(at)] = static_cast<Word16>(((c >= 0) == up) ? 32767 : -32767);
            plain += 2LL * exc[static_cast<size_t>(at)] * c;
        }
    const Call call{"saturates and comes back", exc, T0, 0, 8};
    Word32 flag = 0;
    const std::vector<Word16> exact = run(brenvo::dsp_tables(brenvo::KernelLevel::reference), call, flag);
    ASSERT_LT(plain, brenvo::MAX_32);
    EXPECT_NE(exact[kHistory], static_cast<Word16>((plain + 32768) >> 16));
    expect_matches_reference(call);
}

}  // namespace pred_lt_3_tests

namespace high_pass_tests {
struct Section {
    std::string name;
    const Word16* b;
    const Word16* a;
    int state_shift, output_shift;
};

// The encoder's input filter and the decoder's output filter.
const Section kSections[] = {{"input", brenvo::b140, brenvo::a140, 3, 0},
                             {"output", brenvo::b100, brenvo::a100, 2, 1}};

// Outputs, then the memory after the call.
std::vector<Word16> run(const DspTables& t, const Section& s, std::vector<Word16> x, HighPassMemory mem, Word32& flag) {
    t.filters.high_pass(x.data(), static_cast<int>(x.size()), s.b, s.a, s.state_shift, s.output_shift, mem, flag);
    x.insert(x.end(), {mem.y2_hi, mem.y2_lo, mem.y1_hi, mem.y1_lo, mem.x0, mem.x1});
    return x;
}

void expect_matches_reference(const std::string& what, const Section& s, const std::vector<Word16>& x,
                              const HighPassMemory& mem = {}) {
    brenvo_test::expect_levels_match_reference(
        s.name + ", " + what, [&](const DspTables& t, Word32& flag) { return run(t, s, x, mem, flag); });
}

TEST(HighPassKernel, RandomInputsMatchReference) {
    std::mt19937 rng(8);
    for (const Section& s : kSections)
        for (int amplitude : {100, 8000, 32768})
            for (int n : {0, 1, 2, 80}) {
                const std::vector<Word16> m = random_words(rng, 6, amplitude);
                const HighPassMemory mem{m[0], static_cast<Word16>(m[1] & 0x7fff), m[2],
                                         static_cast<Word16>(m[3] & 0x7fff), m[4], m[5]};
                expect_matches_reference("amplitude " + std::to_string(amplitude) + ", n " + std::to_string(n), s,
                                         random_words(rng, n, amplitude), mem);
            }
}

// Full-scale steps and square waves drive the state and the output into
// saturation, sample by sample: the fast version must hand those samples to
// the operators and come back.
TEST(HighPassKernel, SaturatingInputsMatchReference) {
    std::vector<Word16> steps(80, 32767);
    for (int i = 40; i < 80; i++) steps[static_cast<size_t>(i)] = -32768;
    const HighPassMemory extreme{-32768, 32767, 32767, 32767, -32768, -32768};
    for (const Section& s : kSections) {
        expect_matches_reference("square wave", s, alternating(80, 32767, -32768));
        expect_matches_reference("steps", s, steps);
        expect_matches_reference("extreme memory", s, alternating(8, 32767, -32768), extreme);
        expect_matches_reference("extreme memory, then silence", s, std::vector<Word16>(8, 0), extreme);
    }
    // The output filter's first sum one past the largest that rounds without
    // saturating: 7699 * 17432 from the input and 6712 from y1 = 13889 make
    // S = ((MAX_32 - 32768) >> 4) + 1.
    const HighPassMemory edge{0, 0, 0, 13889, 0, 0};
    expect_matches_reference("the output's rounding just saturates", kSections[1], {17432, 0}, edge);
    // Coefficients of -32768 make a single product saturate: the exact path only.
    const Word16 minus[3] = {-32768, -32768, -32768};
    expect_matches_reference("full-scale", {"-32768 coefficients", minus, minus, 2, 1}, alternating(20, -32768, 32767),
                             extreme);
}

// A square wave saturates the output within a few samples: the reference
// says so, and every level agrees sample for sample.
TEST(HighPassKernel, FallbackIsTakenAndExact) {
    const Section& s = kSections[1];
    Word32 flag = 0;
    HighPassMemory mem;
    std::vector<Word16> x = alternating(16, 32767, -32768);
    const std::vector<Word16> exact = run(brenvo::dsp_tables(brenvo::KernelLevel::reference), s, x, mem, flag);
    bool clipped = false;
    for (int i = 0; i < 16; i++) clipped = clipped || exact[static_cast<size_t>(i)] == 32767 || exact[static_cast<size_t>(i)] == -32768;
    EXPECT_TRUE(clipped) << "no sample saturates, so the fallback is not reached";
    expect_matches_reference("square wave, 16 samples", s, x);
}

}  // namespace high_pass_tests

namespace weight_az_tests {
void expect_weight_az_matches(const std::string& what, const std::vector<Word16>& a, Word16 gamma) {
    brenvo_test::expect_levels_match_reference(what, [&](const DspTables& t, Word32& flag) {
        std::vector<Word16> ap(11);
        t.filters.weight_az(a.data(), gamma, 10, ap.data(), flag);
        return ap;
    });
}

// The codec's factors and the extremes: -32768 is the one gamma whose powers
// can saturate (the reference), full-scale coefficients test the rounding.
TEST(WeightAz, GammasAndCoefficientsMatchReference) {
    std::mt19937 rng(61);
    for (Word16 gamma : {0, 1, -1, 18022, 22938, 24576, 32767, -32767, -32768}) {
        const std::string tag = "gamma " + std::to_string(gamma);
        for (int amplitude : {4096, 32768}) expect_weight_az_matches(tag + ", random", random_words(rng, 11, amplitude), gamma);
        for (Word16 v : {-32768, 32767}) expect_weight_az_matches(tag + ", all " + std::to_string(v), std::vector<Word16>(11, v), gamma);
    }
}

}  // namespace weight_az_tests
