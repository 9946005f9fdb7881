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

// ---- decoder parameters, round seven ----

std::vector<Word16> ordered_lsps(int top, int step) {
    std::vector<Word16> lsp(10);
    for (int i = 0; i < 10; i++) lsp[i] = static_cast<Word16>(top - step * i);
    return lsp;
}

// Int_qlpc's four polynomials: ordered LSPs keep them in range; LSPs piled
// up at one end (in the old vector, the new one, or both) push some past the
// bound, one lane or all; the sweep of equal LSPs crosses the bound of 2^29
// value by value. The reference's flag shows saturating cases are among them.
TEST(IntQlpc, OrderedRandomAndPiledUpLspsMatchReference) {
    std::mt19937 rng(71);
    std::vector<std::pair<std::string, std::pair<std::vector<Word16>, std::vector<Word16>>>> cases;
    for (int n = 0; n < 200; n++)
        cases.push_back({"random " + std::to_string(n), {random_words(rng, 10, 32768), random_words(rng, 10, 32768)}});
    const std::vector<Word16> ordered = ordered_lsps(30000, 6000), narrow = ordered_lsps(32000, 500);
    cases.push_back({"ordered", {ordered, ordered_lsps(31000, 6500)}});
    for (Word16 v : {-32768, -32767, -30000, 32767, 0}) {
        const std::vector<Word16> all(10, v);
        cases.push_back({"old all " + std::to_string(v), {all, ordered}});
        cases.push_back({"new all " + std::to_string(v), {ordered, all}});
        cases.push_back({"both all " + std::to_string(v), {all, all}});
    }
    cases.push_back({"narrow new", {ordered, narrow}});
    std::vector<Word16> odd_piled = ordered;
    for (int i = 1; i < 10; i += 2) odd_piled[i] = 32767;
    cases.push_back({"odd LSPs piled up", {odd_piled, odd_piled}});
    for (int v = -32768; v < 32768; v += 37) cases.push_back({"sweep " + std::to_string(v), {ordered, std::vector<Word16>(10, static_cast<Word16>(v))}});
    bool saturated = false;
    for (const auto& c : cases) {
        const auto run = [&](const KernelTable& t, Word32& flag) {
            std::vector<Word16> az(22, -7);
            t.int_qlpc(c.second.first.data(), c.second.second.data(), az.data(), flag);
            return az;
        };
        saturated = brenvo_test::expect_levels_match_reference_saturating(c.first, run) || saturated;
    }
    EXPECT_TRUE(saturated) << "no case saturates, so the fallback is not shown exact";
}

}  // namespace
