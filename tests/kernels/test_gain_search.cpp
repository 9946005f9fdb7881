/*
 * Compares the gain search of the kernel levels with the reference on random and extreme error
 * terms. Each test builds sets of terms and passes them to one helper, which runs the search for
 * every pre-selection with taming off and on. The two chosen indices and the flag come out of each
 * run for the comparison.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "level_check.h"

using brenvo::KernelTable;
using brenvo::Word16;
using brenvo::Word32;

namespace {

struct Terms {
    std::string name;
    std::vector<Word16> hi, lo;  // five error terms in split form (lo 0..32767)
    Word16 gcode0;
};

// Every pre-selection (cand1 0..4, cand2 0..8), tamed or not.
void expect_search_matches_reference(const Terms& terms) {
    // One set of terms gives 2 * 5 * 9 = 90 comparisons, each named after its candidates and
    // taming so that a failure can be located.
    for (Word16 tame : {0, 1})
        for (Word16 cand1 = 0; cand1 <= 4; cand1++)
            for (Word16 cand2 = 0; cand2 <= 8; cand2++)
                brenvo_test::expect_levels_match_reference(
                    terms.name + ", cand " + std::to_string(cand1) + "/" + std::to_string(cand2) + ", tamed " +
                        std::to_string(tame),
                    [&](const KernelTable& t, Word32& flag) {
                        // No valid index is negative, so an index that one level leaves unwritten
                        // shows up as a difference.
                        Word16 index1 = -1, index2 = -1;
                        t.gain_search(terms.hi.data(), terms.lo.data(), terms.gcode0, cand1, cand2, tame, &index1,
                                      &index2, flag);
                        return std::make_pair(index1, index2);
                    });
}

TEST(GainSearch, RandomTermsMatchReference) {
    // The fixed seed makes a failing case repeatable. The draws share one generator, so changing
    // their order or number changes every later case.
    std::mt19937 rng(60);
    std::uniform_int_distribution<int> any(-32768, 32767), low(0, 32767);
    for (int amplitude : {50, 3000, 32768}) {
        // The upper end is amplitude - 1 so that 32768 gives -32768..32767, which still fits a
        // Word16. The low halves and the gain keep their full range at every amplitude.
        std::uniform_int_distribution<int> hi(-amplitude, amplitude - 1);
        for (int n = 0; n < 4; n++) {
            Terms t{"random, amplitude " + std::to_string(amplitude), {}, {}, static_cast<Word16>(any(rng))};
            for (int k = 0; k < 5; k++) {
                t.hi.push_back(static_cast<Word16>(hi(rng)));
                t.lo.push_back(static_cast<Word16>(low(rng)));
            }
            expect_search_matches_reference(t);
        }
    }
}

// Terms whose products and sums saturate both ways, -32768 products, and
// all-equal distances (the first pair stays).
TEST(GainSearch, SaturatingAndTiedTermsMatchReference) {
    const std::vector<Word16> max5(5, 32767), min5(5, -32768), zero5(5, 0);
    // The fields are the name, the high halves, the low halves and the gain. In the swinging case
    // the high halves alternate in sign, while the low halves stay at 32767 because the split form
    // has no negative ones.
    const Terms cases[] = {
        {"full scale, positive", max5, max5, 32767},
        {"-32768 terms and gain", min5, max5, -32768},
        {"-32768 terms, positive gain", min5, zero5, 32767},
        {"sums swinging past both limits", {32767, -32768, 32767, -32768, 32767}, max5, 20000},
        {"zero terms: every distance ties", zero5, zero5, 1000},
        {"zero gain", {100, -200, 300, -400, 500}, {1, 2, 3, 4, 5}, 0},
    };
    for (const Terms& t : cases) expect_search_matches_reference(t);
}

}  // namespace
