#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "filter_cases.h"
#include "level_check.h"
#include "tab_ld8a.h"

using brenvo::KernelTable;
using brenvo::Word16;
using brenvo::Word32;
using brenvo_test::alternating;
using brenvo_test::random_samples;

namespace {

constexpr int kHistory = 154;  // the codec's excitation history

struct Call {
    std::string name;
    std::vector<Word16> exc;  // kHistory samples of history, then room for the outputs
    int T0, frac, n;
};

// The whole buffer after the call: outputs written in place, history untouched.
std::vector<Word16> run(const KernelTable& t, const Call& c, Word32& flag) {
    std::vector<Word16> exc = c.exc;
    t.pred_lt_3(exc.data() + kHistory, c.T0, c.frac, c.n, flag);
    return exc;
}

void expect_matches_reference(const Call& c) {
    brenvo_test::expect_levels_match_reference(c.name, [&](const KernelTable& t, Word32& flag) { return run(t, c, flag); });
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
                    std::vector<Word16> exc = random_samples(rng, kHistory + 48, amplitude);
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
    const std::vector<Word16> exact = run(brenvo::kernel_table(brenvo::KernelLevel::reference), call, flag);
    ASSERT_LT(plain, brenvo::MAX_32);
    EXPECT_NE(exact[kHistory], static_cast<Word16>((plain + 32768) >> 16));
    expect_matches_reference(call);
}

}  // namespace
