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
