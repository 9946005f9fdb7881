#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "level_check.h"
#include "tab_ld8a.h"

using brenvo::KernelTable;
using brenvo::Word16;
using brenvo::Word32;

namespace {

// ---- decoder loop, round eight ----

struct Codes {
    Word16 c0, c1, c2;
};

// The widest step down between neighbouring sums of the two stages: the
// expansion moves a pair when it plus the gap is above 1.
int widest_step(const Codes& c) {
    int sums[brenvo::M];
    for (int j = 0; j < brenvo::M; j++)
        sums[j] = brenvo::lspcb1[c.c0][j] + brenvo::lspcb2[j < brenvo::NC ? c.c1 : c.c2][j];
    int widest = sums[0] - sums[1];
    for (int j = 2; j < brenvo::M; j++) widest = std::max(widest, sums[j - 1] - sums[j]);
    return widest;
}

// Codes whose sums stand exactly at the first expansion's edge (a step plus
// the gap of 1: nothing moves; of 2: a pair moves by 1), and the second
// pass's (a step plus its gap of 2: only it moves), decoded at every level
// with a speech-like memory.
TEST(LspDecode, CodesAtTheExpansionsEdgesMatchReference) {
    std::vector<std::vector<Codes>> found(3);
    const int edges[3] = {1 - brenvo::GAP1, 2 - brenvo::GAP1, 2 - brenvo::GAP2};
    for (int c0 = 0; c0 < brenvo::NC0; c0++)
        for (int c1 = 0; c1 < brenvo::NC1; c1++)
            for (int c2 = 0; c2 < brenvo::NC1; c2++) {
                const Codes c{static_cast<Word16>(c0), static_cast<Word16>(c1), static_cast<Word16>(c2)};
                const int widest = widest_step(c);
                for (int e = 0; e < 3; e++)
                    if (widest == edges[e] && found[e].size() < 8) found[e].push_back(c);
            }
    Word16 memory[brenvo::MA_NP][brenvo::M];
    for (auto& row : memory)
        for (int j = 0; j < brenvo::M; j++) row[j] = static_cast<Word16>(2000 + 2400 * j);
    for (int e = 0; e < 3; e++) {
        ASSERT_FALSE(found[e].empty()) << "no codes with a widest step of " << edges[e];
        for (const Codes& c : found[e])
            brenvo_test::expect_levels_match_reference(
                "codes " + std::to_string(c.c0) + " " + std::to_string(c.c1) + " " + std::to_string(c.c2),
                [&](const KernelTable& t, Word32& flag) {
                    Word16 freq_prev[brenvo::MA_NP][brenvo::M];
                    std::copy(&memory[0][0], &memory[0][0] + brenvo::MA_NP * brenvo::M, &freq_prev[0][0]);
                    std::vector<Word16> lsf(brenvo::M), lsp(brenvo::M);
                    t.lsp_decode(c.c0, c.c1, c.c2, 0, freq_prev, lsf.data(), lsp.data(), flag);
                    lsf.insert(lsf.end(), lsp.begin(), lsp.end());
                    lsf.insert(lsf.end(), &freq_prev[0][0], &freq_prev[0][0] + brenvo::M);
                    return lsf;
                });
    }
}

}  // namespace
