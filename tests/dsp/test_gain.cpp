// The gains family: every level against the reference, on the encoder's
// correlations and error terms, codevectors and predictor memories.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "level_check.h"
#include "tab_ld8a.h"
#include "words.h"

using brenvo::DspTables;
using brenvo::MAX_32;
using brenvo::MIN_32;
using brenvo::Word16;
using brenvo::Word32;
using brenvo_test::random_words;

namespace gain_correlations_tests {
using Vector = std::vector<Word16>;

struct Chains {
    std::string name;
    Vector x;
    std::vector<Vector> y;  // 1..3 vectors
    std::vector<Word32> acc;
};

void expect_chains_match_reference(const Chains& c) {
    brenvo_test::expect_levels_match_reference(c.name, [&](const DspTables& t, Word32& flag) {
        std::vector<const Word16*> y;
        for (const Vector& v : c.y) y.push_back(v.data());
        std::vector<Word32> sums(c.y.size());
        t.gain.gain_correlations(c.x.data(), y.data(), c.acc.data(), static_cast<int>(c.y.size()), sums.data(), flag);
        return sums;
    });
}

// n values a, then 40 - n values b.
Vector runs(int n, Word16 a, Word16 b = 0) {
    Vector v(40, b);
    for (int i = 0; i < n; i++) v[i] = a;
    return v;
}

// The codec's starts (0 and 1) and others, against random vectors of every
// size up to full scale, one to three chains; x also stands among the y as
// it does in the codec (an energy).
TEST(GainCorrelations, RandomVectorsMatchReference) {
    std::mt19937 rng(41);
    for (int amplitude : {0, 1, 300, 4000, 12000, 32768}) {
        for (Word32 start : {Word32{0}, Word32{1}, Word32{-1}, Word32{2}, Word32{-123456}}) {
            for (int count = 2; count <= 3; count++) {
                Chains c{"random, amplitude " + std::to_string(amplitude) + ", start " + std::to_string(start) +
                             ", " + std::to_string(count) + " chains",
                         random_words(rng, 40, amplitude), {}, {}};
                for (int k = 0; k < count; k++) {
                    c.y.push_back(k == 0 ? c.x : random_words(rng, 40, amplitude));
                    c.acc.push_back(k == 1 ? 0 : start);
                }
                expect_chains_match_reference(c);
            }
        }
    }
}

// Chains that saturate (at a single -32768 * -32768 product, at the end,
// part way and back), that end exactly at a limit, and that stay in range
// while the bound fails (the fallback still exact): value and flag per chain.
TEST(GainCorrelations, SaturatingChainsMatchReference) {
    const Vector min = runs(40, -32768), max = runs(40, 32767), zero = runs(0, 0);
    // Three full-scale products, then two that bring the sum back below MAX_32.
    Vector up_then_down = runs(3, 32767);
    up_then_down[3] = up_then_down[4] = -32768;
    const Vector one_min = runs(1, -32768);
    // Energy 2^30 - 1, the most the bound lets through: from 1 the chain ends
    // at MAX_32 exactly, from 2 it saturates.
    Vector edge = runs(0, 0);
    edge[0] = 32767;
    edge[1] = 255;
    edge[2] = 22;
    edge[3] = 5;
    // 2 * 32767 * 32767 * n + 1: 2 terms stay below MAX_32, 3 pass it.
    const Vector two = runs(2, 32767), three = runs(3, 32767);
    const std::vector<Chains> cases = {
        {"-32768 * -32768 once", one_min, {one_min, zero}, {1, 0}},
        {"full scale, negative", min, {min, max, zero}, {1, 0, 1}},
        {"saturates part way and comes back", max, {up_then_down, max}, {0, 1}},
        {"two full-scale products from 1", two, {two, zero}, {1, 0}},
        {"three full-scale products from 1", three, {three, two, zero}, {1, 1, 1}},
        {"largest energy within the bound, from 1 and from 2", edge, {edge, edge}, {1, 2}},
        {"at MAX_32 with nothing added", zero, {zero, zero}, {MAX_32, 0}},
        {"at MIN_32 with nothing added", zero, {zero, zero}, {MIN_32, 0}},
        {"small sums from far starts", runs(40, 3), {runs(40, 5), runs(40, -5)}, {MAX_32 - 10000, MIN_32 + 10000}},
        {"large energies, no correlation", runs(20, 30000), {runs(20, 0, 30000), zero}, {1, 0}},
    };
    for (const Chains& c : cases) expect_chains_match_reference(c);
}

// One chain (count 1, as no caller has it yet): only y[0] and sums[0] are
// the call's. y[1] and y[2] point at vectors that would saturate their
// chains and take the bound down with them; a version that ran them
// would write the guards after sums[0] or set the flag from chains the
// reference never runs.
TEST(GainCorrelations, OneChainTouchesOnlyItsOwn) {
    std::mt19937 rng(62);
    const Vector x(40, 32767), quiet = random_words(rng, 40, 100), loud(40, -32768);
    for (Word32 acc : {0, 1}) {
        brenvo_test::expect_levels_match_reference("one chain, acc " + std::to_string(acc), [&](const DspTables& t, Word32& flag) {
            const Word16* const y[3] = {quiet.data(), loud.data(), loud.data()};
            const Word32 start[3] = {acc, acc, acc};
            std::vector<Word32> sums = {0x5a5a5a5a, 0x5a5a5a5a, 0x5a5a5a5a};
            t.gain.gain_correlations(x.data(), y, start, 1, sums.data(), flag);
            return sums;
        });
        Word32 flag = 0;
        const Word16* const y[3] = {quiet.data(), loud.data(), loud.data()};
        const Word32 start[3] = {acc, acc, acc};
        Word32 sums[3] = {0, 0x5a5a5a5a, 0x5a5a5a5a};
        brenvo::dsp_tables(brenvo::KernelLevel::reference).gain.gain_correlations(x.data(), y, start, 1, sums, flag);
        EXPECT_EQ(flag, 0) << "the one chain asked for is quiet";
    }
}

}  // namespace gain_correlations_tests

namespace gain_search_tests {
struct Terms {
    std::string name;
    std::vector<Word16> hi, lo;  // five error terms in split form (lo 0..32767)
    Word16 gcode0;
};

// Every pre-selection (cand1 0..4, cand2 0..8), tamed or not.
void expect_search_matches_reference(const Terms& terms) {
    for (Word16 tame : {0, 1})
        for (Word16 cand1 = 0; cand1 <= 4; cand1++)
            for (Word16 cand2 = 0; cand2 <= 8; cand2++)
                brenvo_test::expect_levels_match_reference(
                    terms.name + ", cand " + std::to_string(cand1) + "/" + std::to_string(cand2) + ", tamed " +
                        std::to_string(tame),
                    [&](const DspTables& t, Word32& flag) {
                        Word16 index1 = -1, index2 = -1;
                        t.gain.gain_search(terms.hi.data(), terms.lo.data(), terms.gcode0, cand1, cand2, tame, &index1,
                                      &index2, flag);
                        return std::make_pair(index1, index2);
                    });
}

TEST(GainSearch, RandomTermsMatchReference) {
    std::mt19937 rng(60);
    std::uniform_int_distribution<int> any(-32768, 32767), low(0, 32767);
    for (int amplitude : {50, 3000, 32768}) {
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

// The last pair's comparison L_sub(dist, dist_min) saturates above MAX_32
// (a large positive distance after a large negative smallest one): the
// flag the reference leaves is 1.
TEST(GainSearch, ComparisonSaturatingUpwardsSetsTheFlag) {
    const Terms terms{"comparison past MAX_32", {-2334, -29813, 31868, 32380, 31868}, {0, 0, 0, 0, 0}, 31868};
    Word32 flag = 0;
    Word16 index1, index2;
    brenvo::dsp_tables(brenvo::KernelLevel::reference)
        .gain.gain_search(terms.hi.data(), terms.lo.data(), terms.gcode0, 4, 4, 0, &index1, &index2, flag);
    EXPECT_EQ(flag, 1) << "the case no longer reaches the saturating comparison";
    expect_search_matches_reference(terms);
}

}  // namespace gain_search_tests

namespace gain_predict_tests {
// Gain_predict over codevectors from silent to full scale (the energy's
// chain saturating, -32768 squares among them, a zero energy) and memories
// from speech-like to full scale either way (the L_mac chain saturating up
// and down): values and flag, which the reference's sub leaves at 0.
TEST(GainPredict, CodevectorsAndMemoriesMatchReference) {
    std::mt19937 rng(73);
    std::vector<std::vector<Word16>> codes = {std::vector<Word16>(40, 0), std::vector<Word16>(40, brenvo::MIN_16),
                                              std::vector<Word16>(40, brenvo::MAX_16)};
    for (int amplitude : {1, 100, 8192, 32768}) codes.push_back(random_words(rng, 40, amplitude));
    std::vector<Word16> pulses(40, 0);
    for (int i : {3, 11, 22, 38}) pulses[i] = static_cast<Word16>(i % 2 == 0 ? 8191 : -8192);
    codes.push_back(pulses);
    std::vector<std::vector<Word16>> memories = {std::vector<Word16>(4, brenvo::MAX_16),
                                                 std::vector<Word16>(4, brenvo::MIN_16),
                                                 std::vector<Word16>(4, -14336)};
    for (int n = 0; n < 20; n++) memories.push_back(random_words(rng, 4, n % 2 == 0 ? 32768 : 8000));
    for (size_t c = 0; c < codes.size(); c++)
        for (size_t m = 0; m < memories.size(); m++)
            for (int length : {40, 17}) {
                brenvo_test::expect_levels_match_reference(
                    "code " + std::to_string(c) + ", memory " + std::to_string(m) + ", length " + std::to_string(length),
                    [&](const DspTables& t, Word32& flag) {
                        Word16 gcode0 = -7, exp_gcode0 = -7;
                        t.gain.gain_predict(memories[m].data(), codes[c].data(), length, &gcode0, &exp_gcode0, flag);
                        return std::make_pair(gcode0, exp_gcode0);
                    });
            }
}

}  // namespace gain_predict_tests

namespace dec_gain_tests {
// Dec_gain of a good subframe: every gain index, on codevectors from silent
// to full scale (the energy saturating) and memories from speech-like to
// full scale either way (the prediction's chain and the code gain's shift
// saturating): both gains, the memory after and the flag.
TEST(DecGain, EveryIndexOnCodevectorsAndMemoriesMatchesReference) {
    std::mt19937 rng(83);
    std::vector<std::vector<Word16>> codes = {std::vector<Word16>(brenvo::L_SUBFR, 0),
                                              std::vector<Word16>(brenvo::L_SUBFR, brenvo::MIN_16)};
    std::vector<Word16> pulses(brenvo::L_SUBFR, 0);
    for (int k = 0; k < 4; k++) pulses[7 * k + 3] = static_cast<Word16>(k % 2 ? 8191 : -8192);
    codes.push_back(pulses);
    codes.push_back(brenvo_test::random_words(rng, brenvo::L_SUBFR, 300));
    const std::vector<std::vector<Word16>> memories = {
        {-14336, -14336, -14336, -14336}, {-3000, -2500, -4000, -1000}, {32767, 32767, 32767, 32767},
        {-32768, -32768, -32768, -32768}, {3000, 6000, -2000, 0}};
    for (int index = 0; index < 128; index++)
        for (const auto& code : codes)
            for (const auto& memory : memories)
                brenvo_test::expect_levels_match_reference(
                    "index " + std::to_string(index) + ", code[3] " + std::to_string(code[3]) + ", memory " +
                        std::to_string(memory[0]),
                    [&](const DspTables& t, Word32& flag) {
                        std::vector<Word16> out(memory);
                        Word16 gain_pit = -1, gain_cod = -1;
                        t.gain.dec_gain(static_cast<Word16>(index), code.data(), brenvo::L_SUBFR, out.data(), &gain_pit,
                                   &gain_cod, flag);
                        out.push_back(gain_pit);
                        out.push_back(gain_cod);
                        return out;
                    });
}

}  // namespace dec_gain_tests
