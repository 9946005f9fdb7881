#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "level_check.h"
#include "random_words.h"

using brenvo::KernelTable;
using brenvo::Word16;
using brenvo::Word32;
using brenvo_test::random_words;

namespace {

void expect_agc_matches(const std::string& what, const std::vector<Word16>& sig, Word16 gain, Word16 g0) {
    brenvo_test::expect_levels_match_reference(what, [&](const KernelTable& t, Word32& flag) {
        std::vector<Word16> out = sig;
        const Word16 last = t.agc_scale(out.data(), static_cast<int>(out.size()), gain, g0, flag);
        return std::make_pair(out, last);
    });
}

// Gains 0..32767 with g0 up to 3277 run the plain loop; the rest (never made
// by the decoder) the reference. Loud samples saturate the shift, in the
// middle or only at the last sample, which decides the flag.
TEST(AgcScale, GainsSignalsAndSaturationMatchReference) {
    std::mt19937 rng(47);
    std::vector<Word16> loud_last(40, 10), loud_middle(40, 10);
    loud_last[39] = -32768;
    loud_middle[20] = 32767;
    for (Word16 gain : {0, 1, 4096, 30000, 32767, -1, -32768})
        for (Word16 g0 : {0, 1, 3275, 3277, 3278, 32767, -1}) {
            const std::string tag = ", gain " + std::to_string(gain) + ", g0 " + std::to_string(g0);
            for (int amplitude : {100, 4000, 32768})
                expect_agc_matches("amplitude " + std::to_string(amplitude) + tag, random_words(rng, 40, amplitude),
                                   gain, g0);
            expect_agc_matches("saturates at the last sample" + tag, loud_last, gain, g0);
            expect_agc_matches("saturates in the middle" + tag, loud_middle, gain, g0);
            expect_agc_matches("no samples" + tag, {}, gain, g0);
        }
}

void expect_lsp_pol_matches(const std::string& what, const std::vector<Word16>& lsp) {
    brenvo_test::expect_levels_match_reference(what, [&](const KernelTable& t, Word32& flag) {
        std::vector<Word32> f(6);
        t.lsp_pol(lsp.data(), f.data(), flag);
        return f;
    });
}

// Ordered LSPs keep every coefficient in range; LSPs piled up near -1 (or at
// -32768) push the last factors' coefficients past 32 bits: the reference.
TEST(LspPol, OrderedAndExtremeLspsMatchReference) {
    std::mt19937 rng(53);
    for (int n = 0; n < 200; n++) expect_lsp_pol_matches("random " + std::to_string(n), random_words(rng, 10, 32768));
    std::vector<Word16> ordered(10);
    for (int i = 0; i < 10; i++) ordered[i] = static_cast<Word16>(30000 - 6000 * i);
    expect_lsp_pol_matches("ordered", ordered);
    for (Word16 v : {-32768, -32767, -30000, -20000, 32767, 0})
        expect_lsp_pol_matches("all " + std::to_string(v), std::vector<Word16>(10, v));
}

// ---- decoder and shared filters, round six ----

// Lsp_Az on the same kinds of vectors: ordered LSPs take the plain sums;
// LSPs piled up at one end make polynomials whose folded sums saturate, which
// only the operators get right (the reference's flag shows they were reached).
TEST(LspAz, OrderedAndExtremeLspsMatchReference) {
    std::mt19937 rng(54);
    std::vector<std::pair<std::string, std::vector<Word16>>> cases;
    for (int n = 0; n < 200; n++) cases.push_back({"random " + std::to_string(n), random_words(rng, 10, 32768)});
    std::vector<Word16> ordered(10);
    for (int i = 0; i < 10; i++) ordered[i] = static_cast<Word16>(30000 - 6000 * i);
    cases.push_back({"ordered", ordered});
    for (Word16 v : {-32768, -32767, -30000, -20000, 20000, 32767, 0})
        cases.push_back({"all " + std::to_string(v), std::vector<Word16>(10, v)});
    bool saturated = false;
    for (const auto& c : cases) {
        const auto run = [&](const KernelTable& t, Word32& flag) {
            std::vector<Word16> a(11, -7);
            t.lsp_az(c.second.data(), a.data(), flag);
            return a;
        };
        saturated = brenvo_test::expect_levels_match_reference_saturating(c.first, run) || saturated;
    }
    EXPECT_TRUE(saturated) << "no case saturates, so the fallback is not shown exact";
}

}  // namespace
