#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "level_check.h"
#include "random_words.h"
#include "tab_ld8a.h"

using brenvo::KernelTable;
using brenvo::Word16;
using brenvo::Word32;

namespace {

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

// The whole agc: scaled signal, returned gain and flag.
void expect_agc_matches(const std::string& what, const std::vector<Word16>& in, const std::vector<Word16>& out,
                        Word16 past_gain) {
    brenvo_test::expect_levels_match_reference(what, [&](const KernelTable& t, Word32& flag) {
        std::vector<Word16> scaled = out;
        const Word16 gain = t.agc(in.data(), scaled.data(), static_cast<int>(scaled.size()), past_gain, flag);
        scaled.push_back(gain);
        return scaled;
    });
}

// Levels of the reference and of the filtered signal from silent (0, and
// values of -1..1 whose >> 2 is nearly silent) to full scale and -32768
// throughout (its energy saturates): a loud output over a quiet reference
// shifts E_out/E_in left past 32 bits, a quiet output over a loud one
// takes it to 0 (Inv_sqrt's largest value, whose shift saturates); then a
// sweep of the reference's level over a fixed output for the division.
TEST(Agc, SignalLevelsAndPastGainsMatchReference) {
    std::mt19937 rng(81);
    const auto signal = [&rng](int amplitude) {
        if (amplitude < 0) return std::vector<Word16>(brenvo::L_SUBFR, brenvo::MIN_16);
        return brenvo_test::random_words(rng, brenvo::L_SUBFR, amplitude);
    };
    const int amplitudes[] = {0, 1, 4, 100, 3000, 32767, -1};
    for (const int a_in : amplitudes)
        for (const int a_out : amplitudes)
            for (const Word16 past_gain : {0, 1000, 20000}) {
                const std::string what =
                    "in " + std::to_string(a_in) + ", out " + std::to_string(a_out) + ", gain " + std::to_string(past_gain);
                expect_agc_matches(what, signal(a_in), signal(a_out), past_gain);
            }
    const std::vector<Word16> out = signal(3000), shape = signal(32767);
    for (int k = 1; k <= 256; k++) {
        std::vector<Word16> in(shape);
        for (Word16& v : in) v = static_cast<Word16>(v * k / 256);
        expect_agc_matches("reference at " + std::to_string(k) + "/256", in, out, 4096);
    }
}

// Both weightings at once: the post-filter's factors (and the encoder's),
// a factor with no table and -32768 (the scalar and reference fallback,
// whose products saturate), on random and full-scale filters; the output
// arrays have a guard word after ap[M] that must stay.
TEST(WeightAzPair, FactorsAndFiltersMatchReference) {
    std::mt19937 rng(82);
    const Word16 gammas[][2] = {{brenvo::GAMMA2_PST, brenvo::GAMMA1_PST},
                                {brenvo::GAMMA1_PST, static_cast<Word16>(brenvo::GAMMA1)},
                                {brenvo::GAMMA2_PST, 20000},
                                {brenvo::MIN_16, brenvo::GAMMA1_PST}};
    std::vector<std::vector<Word16>> filters = {std::vector<Word16>(brenvo::MP1, brenvo::MIN_16),
                                                std::vector<Word16>(brenvo::MP1, brenvo::MAX_16)};
    for (int amplitude : {4096, 32768}) filters.push_back(brenvo_test::random_words(rng, brenvo::MP1, amplitude));
    for (const auto& g : gammas)
        for (const auto& a : filters)
            brenvo_test::expect_levels_match_reference(
                "factors " + std::to_string(g[0]) + " " + std::to_string(g[1]) + ", a[1] " + std::to_string(a[1]),
                [&](const KernelTable& t, Word32& flag) {
                    std::vector<Word16> ap1(brenvo::MP1 + 1, 77), ap2(brenvo::MP1 + 1, 77);
                    t.weight_az_pair(a.data(), g[0], g[1], ap1.data(), ap2.data(), flag);
                    ap1.insert(ap1.end(), ap2.begin(), ap2.end());
                    return ap1;
                });
}

}  // namespace
