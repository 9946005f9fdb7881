#include <gtest/gtest.h>

#include <algorithm>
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

using Memory = std::vector<std::vector<Word16>>;

// Lsp_decode with the memory given row by row: (LSFs, LSPs) and the memory after.
std::pair<std::pair<std::vector<Word16>, std::vector<Word16>>, Memory> lsp_decode(
    const KernelTable& t, Word16 c0, Word16 c1, Word16 c2, int mode, const Memory& memory, Word32& flag) {
    Word16 freq_prev[brenvo::MA_NP][brenvo::M];
    for (int k = 0; k < brenvo::MA_NP; k++)
        for (int j = 0; j < brenvo::M; j++) freq_prev[k][j] = memory[k][j];
    std::vector<Word16> lsf(brenvo::M, -7), lsp(brenvo::M, -7);
    t.lsp_decode(c0, c1, c2, mode, freq_prev, lsf.data(), lsp.data(), flag);
    Memory after;
    for (const auto& row : freq_prev) after.emplace_back(row, row + brenvo::M);
    return {{lsf, lsp}, after};
}

// The whole LSP decoding of a good frame, memory included: speech-like
// memories (codebook sums) keep every step plain; full-scale memories (what
// concealment can leave) drive the stability limits, and memories all at
// full scale give the highest LSFs the tables allow.
TEST(LspDecode, CodesAndMemoriesMatchReference) {
    std::mt19937 rng(72);
    std::uniform_int_distribution<int> code0(0, 127), code12(0, 31), mode(0, 1);
    for (int n = 0; n < 600; n++) {
        const int amplitude = n % 3 == 0 ? 300 : n % 3 == 1 ? 12000 : 32768;
        Memory memory;
        for (int k = 0; k < brenvo::MA_NP; k++) {
            std::vector<Word16> row = random_words(rng, brenvo::M, amplitude);
            if (amplitude < 32768)
                for (int j = 0; j < brenvo::M; j++) row[j] = static_cast<Word16>(row[j] + 2400 * j + 2000);
            memory.push_back(row);
        }
        if (n % 30 == 2) memory = Memory(brenvo::MA_NP, std::vector<Word16>(brenvo::M, brenvo::MAX_16));
        const Word16 c0 = static_cast<Word16>(code0(rng)), c1 = static_cast<Word16>(code12(rng)),
                     c2 = static_cast<Word16>(code12(rng));
        const int m = mode(rng);
        brenvo_test::expect_levels_match_reference("case " + std::to_string(n), [&](const KernelTable& t, Word32& flag) {
            return lsp_decode(t, c0, c1, c2, m, memory, flag);
        });
    }
}

// Memory rows all alike: speech-like LSFs, column `column` at w and the
// last column at `last`.
Memory alike_rows(int column, int w, int last) {
    std::vector<Word16> row(brenvo::M);
    for (int j = 0; j < brenvo::M; j++) row[j] = static_cast<Word16>(2000 + 2400 * j);
    row[column] = static_cast<Word16>(w);
    row[brenvo::M - 1] = static_cast<Word16>(last);
    return Memory(brenvo::MA_NP, row);
}

// A w at which reached(LSFs of the reference) turns from false to true:
// down from `from` in steps of 256 to one where it is false, then by
// bisection up to 32767, where it must hold (w may go down to -32768).
template <typename Reached>
int first_w(int column, int last, int from, Reached reached) {
    const KernelTable reference = brenvo::kernel_table(brenvo::KernelLevel::reference);
    const auto at = [&](int w) {
        Word32 flag = 0;
        return reached(lsp_decode(reference, 0, 0, 0, 0, alike_rows(column, w, last), flag).first.first);
    };
    int below = from, above = brenvo::MAX_16;
    while (below > brenvo::MIN_16 && at(below)) below = std::max(below - 256, int{brenvo::MIN_16});
    EXPECT_FALSE(at(below));
    EXPECT_TRUE(at(above));
    while (above - below > 1) {
        const int middle = (below + above) / 2;
        (at(middle) ? above : below) = middle;
    }
    return above;
}

// Decodes with memories of w = from..to (within 16 bits) at every level; the
// number of them whose reference LSPs hold `seen`.
template <typename Seen>
int walk_column(int column, int last, int from, int to, Seen seen) {
    int count = 0;
    for (int w = std::max(from, int{brenvo::MIN_16}); w <= std::min(to, int{brenvo::MAX_16}); w++) {
        const Memory memory = alike_rows(column, w, last);
        const auto run = [&](const KernelTable& t, Word32& flag) { return lsp_decode(t, 0, 0, 0, 0, memory, flag); };
        brenvo_test::expect_levels_match_reference("column " + std::to_string(column) + " at " + std::to_string(w), run);
        Word32 flag = 0;
        count += seen(run(brenvo::kernel_table(brenvo::KernelLevel::reference), flag).first.second) ? 1 : 0;
    }
    return count;
}

// LSFs just above the top limit take Lsf_lsp2's add past -32768 (a clamp);
// only the last LSF is held below that limit. So LSF 8 is walked across it,
// the last column at full scale to stay above it.
TEST(LspDecode, LsfsAboveTheTopLimitMatchReference) {
    const int w = first_w(8, brenvo::MAX_16, 0, [](const std::vector<Word16>& lsf) { return lsf[8] >= 25700; });
    const int clamped = walk_column(8, brenvo::MAX_16, w, w + 80,
                                    [](const std::vector<Word16>& lsp) { return lsp[8] == brenvo::MIN_16; });
    EXPECT_GT(clamped, 0) << "no case takes Lsf_lsp2's add to its clamp";
}

// Two neighbours walked across the minimum spacing and the first LSF across
// the low limit, one value at a time: predicted 320 apart the neighbours are
// moved, 321 apart they are not; a first LSF of 39 is raised, 40 is kept.
TEST(LspDecode, NeighboursAndFirstLsfAcrossTheirLimitsMatchReference) {
    const auto none = [](const std::vector<Word16>&) { return false; };
    const int apart = first_w(5, 23600, 2000 + 2400 * 4, [](const std::vector<Word16>& lsf) { return lsf[5] - lsf[4] > 340; });
    walk_column(5, 23600, apart - 60, apart, none);
    const int low = first_w(0, 23600, 2000, [](const std::vector<Word16>& lsf) { return lsf[0] > 60; });
    walk_column(0, 23600, low - 60, low, none);
}

}  // namespace
