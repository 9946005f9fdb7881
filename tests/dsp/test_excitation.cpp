// The excitation family: every level against the reference, on random
// vectors and gains and on the edges of the bounds.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "level_check.h"
#include "words.h"

using brenvo::DspTables;
using brenvo::Word16;
using brenvo::Word32;
using brenvo_test::random_words;

namespace build_excitation_tests {
// Both vectors must hold 40 samples, since the kernel is given no length. The label carries the
// inputs that tell one failing case from another.
void expect_excitation_matches(const std::string& what, const std::vector<Word16>& exc,
                               const std::vector<Word16>& code, Word16 gain_pit, Word16 gain_code) {
    brenvo_test::expect_levels_match_reference(what, [&](const DspTables& t, Word32& flag) {
        // The kernel writes its result over its first argument, so each run starts from a fresh
        // copy of exc. With a shared buffer, a later run would scale an earlier run's output.
        std::vector<Word16> out = exc;
        t.excitation.build_excitation(out.data(), code.data(), gain_pit, gain_code, flag);
        return out;
    });
}

// Loud inputs fail the bound and take the reference; quiet ones the fast path.
TEST(BuildExcitation, RandomVectorsAndGainsMatchReference) {
    std::mt19937 rng(31);
    // Amplitude and gain together decide the path. At 300, two full-scale gains sum to at most
    // about 2 * 300 * 32768, under 2^25 and well inside the bound. At 32768, a single full-scale
    // gain already reaches about 2^30, twice the bound.
    for (int amplitude : {1, 300, 8192, 32768})
        for (Word16 gain_pit : {0, 4096, 16384, 19661, 32767, -32768})
            for (Word16 gain_code : {0, 1, 2000, 32767, -32768})
                expect_excitation_matches("amplitude " + std::to_string(amplitude) + ", gains " +
                                              std::to_string(gain_pit) + " " + std::to_string(gain_code),
                                          random_words(rng, 40, amplitude), random_words(rng, 40, amplitude),
                                          gain_pit, gain_code);
}

// The bound's edge on both sides (t = 2^29 - 8192 = 24576 * 21845 is the
// first value refused, and the first whose rounding saturates), -32768 *
// -32768 in either product, sums that saturate each step.
TEST(BuildExcitation, BoundEdgesAndSaturationMatchReference) {
    const std::vector<Word16> zero(40, 0), max(40, 32767), min(40, -32768);
    const std::vector<Word16> at_bound(40, 24576);
    std::vector<Word16> last_min(40, 0);
    // Only the final sample is non-zero, so the extreme product occurs once, at index 39, after 39
    // silent samples.
    last_min[39] = -32768;
    // One step of gain moves t by 24576: 21844 gives 536838144, and 21845 gives 536862720, the
    // first value refused. The third row sends that same product through the code side, so each
    // input meets the edge alone. In the "offset" row the plain sum is 2^30 - 32768 * 32767 =
    // 32768, so a check of the sum alone would not notice the extreme product inside it.
    const struct {
        const char* name;
        std::vector<Word16> exc, code;
        Word16 gain_pit, gain_code;
    } cases[] = {
        {"just inside the bound", at_bound, zero, 21844, 0},
        {"at the bound", at_bound, zero, 21845, 0},
        {"at the bound, from the code", zero, at_bound, 0, 21845},
        {"-32768 * -32768 in the pitch product", last_min, zero, -32768, 0},
        {"-32768 * -32768 in the code product", zero, last_min, 0, -32768},
        {"-32768 * -32768 offset by the code product", min, min, -32768, 32767},
        {"sum saturates", max, max, 32767, 32767},
        {"sum saturates negative", min, max, 32767, -32768},
        {"shift saturates only", max, zero, 16384, 0},
        {"round saturates only", max, zero, 8192, 0},
    };
    for (const auto& c : cases) expect_excitation_matches(c.name, c.exc, c.code, c.gain_pit, c.gain_code);
}

}  // namespace build_excitation_tests

namespace subframe_update_tests {
// One input set serves both kernels below. gain_pit scales y1 and gain_code scales y2; each vector
// holds 40 samples.
struct Vectors {
    std::string name;
    std::vector<Word16> xn, y1, y2;
    Word16 gain_pit, gain_code;
};

// The two kernels are compared separately, and the suffix on the name tells which one differed. y2
// and gain_code reach only the second, so a mismatch in the first cannot come from them.
void expect_updates_match_reference(const Vectors& v) {
    brenvo_test::expect_levels_match_reference(v.name + ", codebook target", [&](const DspTables& t, Word32& flag) {
        std::vector<Word16> xn2(40);
        t.excitation.pitch_removed(v.xn.data(), v.y1.data(), v.gain_pit, xn2.data(), flag);
        return xn2;
    });
    brenvo_test::expect_levels_match_reference(v.name + ", filter memory", [&](const DspTables& t, Word32& flag) {
        // Ten values come out of the 40-sample inputs, and all ten are compared.
        std::vector<Word16> mem(10);
        t.excitation.filter_memory(v.xn.data(), v.y1.data(), v.y2.data(), v.gain_pit, v.gain_code, mem.data(), flag);
        return mem;
    });
}

TEST(SubframeUpdate, RandomVectorsAndGainsMatchReference) {
    std::mt19937 rng(70);
    std::uniform_int_distribution<int> any(-32768, 32767);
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
    last_only[39] = -32768;
    // Index 39 is odd, so this vector ends on -32768.
    for (int i = 0; i < 40; i++) alternating[i] = i % 2 ? -32768 : 32767;
    // With y1 equal to y2, gains 19661 and -20000 give products that nearly cancel: 32767 * 19661
    // - 32767 * 20000 = -11108013, though each exceeds 2^29 in size. The zero target leaves the
    // result to the products alone, and zero gains leave it to the target.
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

}  // namespace subframe_update_tests
