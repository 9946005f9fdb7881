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

}  // namespace
