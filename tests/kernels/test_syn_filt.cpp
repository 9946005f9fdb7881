#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "filter_cases.h"
#include "level_check.h"

using brenvo::KernelTable;
using brenvo::Word16;
using brenvo::Word32;
using brenvo_test::alternating;
using brenvo_test::random_samples;

namespace {

struct Call {
    std::string name;
    std::vector<Word16> a, x, mem;
    int update;
};

// Outputs, then the memory after the call.
std::vector<Word16> run(const KernelTable& t, const Call& c, Word32& flag) {
    std::vector<Word16> y(c.x.size() + 3, 7777), mem = c.mem;  // 3 guards past the end
    t.syn_filt(c.a.data(), c.x.data(), y.data(), static_cast<int>(c.x.size()), mem.data(), c.update, flag);
    y.insert(y.end(), mem.begin(), mem.end());
    return y;
}

void expect_matches_reference(const Call& c) {
    brenvo_test::expect_levels_match_reference(c.name, [&](const KernelTable& t, Word32& flag) { return run(t, c, flag); });
}

const std::vector<Word16> kSpeechFilter = {4096, -6000, 4500, -2000, 900, -300, 200, -150, 100, -50, 20};

TEST(SynFiltKernel, RandomInputsMatchReference) {
    std::mt19937 rng(5);
    for (int amplitude : {100, 3000, 20000, 32768})
        for (int lg : {0, 1, 3, 4, 5, 8, 11, 22, 40, 90})
            for (int update : {0, 1}) {
                const std::string at = "amplitude " + std::to_string(amplitude) + ", lg " + std::to_string(lg);
                expect_matches_reference({"speech filter, " + at, kSpeechFilter, random_samples(rng, lg, amplitude),
                                          random_samples(rng, 10, amplitude), update});
                // Random coefficients: large sums, saturated outputs and the fallback.
                std::vector<Word16> a = random_samples(rng, 11, amplitude);
                a[0] = 4096;
                expect_matches_reference({"random filter, " + at, a, random_samples(rng, lg, amplitude),
                                          random_samples(rng, 10, amplitude), update});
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
        brenvo::kernel_table(level).syn_filt(kSpeechFilter.data(), h.data(), h.data(), 22, &h[11], 0, flag);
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
    const std::vector<Word16> exact = run(brenvo::kernel_table(brenvo::KernelLevel::reference), c, flag);
    EXPECT_EQ(flag, 1);
    // Plain: a0 x - a1 y[-1] - a2 y[-2] = 32767^2 (1 + 1 - 1), which the reference saturates on the way.
    const int64_t plain = 32767LL * 32767;
    EXPECT_NE(exact[0], static_cast<Word16>(std::min<int64_t>(32767, (plain + 2048) >> 12)));
    expect_matches_reference(c);
}

}  // namespace
