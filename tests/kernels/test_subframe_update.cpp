/*
 * Compares two subframe kernels, pitch_removed and filter_memory, with the reference level on the
 * same vectors and gains. Each Vectors case feeds both: they share the target xn, y1 and the pitch
 * gain, while y2 and gain_code reach only filter_memory. Random cases cover ordinary levels, and
 * fixed ones force saturation at chosen places.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "level_check.h"
#include "random_words.h"

using brenvo::KernelTable;
using brenvo_test::random_words;
using brenvo::Word16;
using brenvo::Word32;

namespace {

struct Vectors {
    std::string name;
    std::vector<Word16> xn, y1, y2;
    Word16 gain_pit, gain_code;
};

void expect_updates_match_reference(const Vectors& v) {
    brenvo_test::expect_levels_match_reference(v.name + ", codebook target", [&](const KernelTable& t, Word32& flag) {
        // The output is created inside the lambda, so no level can see what another one wrote.
        std::vector<Word16> xn2(40);
        t.pitch_removed(v.xn.data(), v.y1.data(), v.gain_pit, xn2.data(), flag);
        return xn2;
    });
    brenvo_test::expect_levels_match_reference(v.name + ", filter memory", [&](const KernelTable& t, Word32& flag) {
        // Ten values come out of 40-sample inputs, so this buffer must stay at 10 while xn, y1 and
        // y2 keep the full subframe.
        std::vector<Word16> mem(10);
        t.filter_memory(v.xn.data(), v.y1.data(), v.y2.data(), v.gain_pit, v.gain_code, mem.data(), flag);
        return mem;
    });
}

TEST(SubframeUpdate, RandomVectorsAndGainsMatchReference) {
    std::mt19937 rng(70);
    std::uniform_int_distribution<int> any(-32768, 32767);
    // The braced initializer draws xn, y1, y2 and then gain_code in that order from one generator,
    // so adding a case changes the data of those after it.
    for (int amplitude : {1, 200, 6000, 32768})
        for (Word16 gain_pit : {0, 1, 8192, 15564, 19661, 32767, -32768})
            for (int n = 0; n < 3; n++)
                expect_updates_match_reference({"random, amplitude " + std::to_string(amplitude) + ", pitch gain " +
                                                    std::to_string(gain_pit),
                                                random_words(rng, 40, amplitude), random_words(rng, 40, amplitude),
                                                random_words(rng, 40, amplitude), gain_pit,
                                                static_cast<Word16>(any(rng))});
}

// Products that saturate the shifts (and -32768 * -32768), differences and
// sums that saturate, at the last sample (which decides the flag) and before.
TEST(SubframeUpdate, SaturatingVectorsMatchReference) {
    const std::vector<Word16> max(40, 32767), min(40, -32768), zero(40, 0);
    std::vector<Word16> last_only(40, 0), alternating(40);
    // Samples 0 to 38 give zero products and differences, so a raised flag can only come from
    // sample 39.
    last_only[39] = -32768;
    for (int i = 0; i < 40; i++) alternating[i] = i % 2 ? -32768 : 32767;
    const Vectors cases[] = {
        {"-32768 times -32768", max, min, min, -32768, -32768},
        {"full scale, full gains", max, max, max, 32767, 32767},
        {"differences below -32768", min, max, max, 32767, 32767},
        {"only the last sample saturates", last_only, last_only, last_only, 32767, 32767},
        {"alternating full scale", alternating, alternating, alternating, 19661, -20000},
        {"zero gains", max, max, max, 0, 0},
        {"a saturated sum from a zero target", zero, max, max, 32767, 32767},
        {"zero vectors", zero, zero, zero, 32767, 32767},
    };
    for (const Vectors& v : cases) expect_updates_match_reference(v);
}

}  // namespace
