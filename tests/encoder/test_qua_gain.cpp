#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "G729AEncoder.h"
#include "tab_ld8a.h"

using brenvo::G729AEncoder;
using brenvo::Word16;
using brenvo::Word32;

namespace {

constexpr Word16 PAST_INIT = -14336;
constexpr Word16 PAST_LEVEL = 0;  // 0 dB: predicted gains of speech level, not of silence

// An encoder whose gain predictor remembers four subframes at PAST_LEVEL.
struct LevelledEncoder : G729AEncoder {
    LevelledEncoder() {
        for (Word16& v : past_qua_en) v = PAST_LEVEL;
    }
};

// The gain quantizer's correlation set, built as the frame loop builds it.
void correlation_set(const Word16 xn[40], const Word16 y1[40], const Word16 y2[40], Word16 c[5],
                     Word16 e[5]) {
    G729AEncoder enc;
    Word16 g[4];
    enc.G_pitch(xn, y1, g, 40);
    c[0] = g[0];
    e[0] = static_cast<Word16>(-g[1]);
    c[1] = static_cast<Word16>(-g[2]);
    e[1] = static_cast<Word16>(-(g[3] + 1));
    enc.Corr_xy2(xn, y1, y2, c, e);
}

// One subframe whose target is gp * y1 + gc * y2 (+ noise), and its correlation set.
struct Subframe {
    Word16 xn[40], y1[40], y2[40], code[40];
    Word16 c[5], e[5];
    double gcode0;  // the predicted code gain

    // gp: planted pitch gain; factor: planted code gain over the predicted one.
    Subframe(double gp, double factor, unsigned seed, int noise = 0) {
        std::mt19937 rng(seed);
        Word16 h[40];
        for (int i = 0; i < 40; i++) h[i] = static_cast<Word16>(std::lround(4096 * std::pow(0.8, i)));
        const int pos[4] = {3, 16, 22, 39}, sgn[4] = {1, -1, 1, 1};
        for (int i = 0; i < 40; i++) code[i] = y2[i] = 0;
        for (int k = 0; k < 4; k++) {
            code[pos[k]] = sgn[k] > 0 ? 8191 : -8192;
            for (int i = pos[k]; i < 40; i++) y2[i] = static_cast<Word16>(y2[i] + sgn[k] * h[i - pos[k]]);
        }
        LevelledEncoder probe;
        Word16 g0, exp_g0;
        probe.Gain_predict(probe.past_qua_en, code, 40, &g0, &exp_g0);
        gcode0 = std::ldexp(g0, -exp_g0);
        const double gc = factor * gcode0;
        for (int i = 0; i < 40; i++) {
            y1[i] = static_cast<Word16>(static_cast<int>(rng() % 2001) - 1000);
            const double n = noise ? static_cast<int>(rng() % (2 * noise + 1)) - noise : 0;
            xn[i] = static_cast<Word16>(std::lround(gp * y1[i] + gc * y2[i] / 4096.0 + n));
        }
        correlation_set(xn, y1, y2, c, e);
    }
};

int row1(Word16 index) { return brenvo::imap1[index >> 4]; }
int row2(Word16 index) { return brenvo::imap2[index & 15]; }

// Error energy of the subframe for the gains of rows (r1, r2), in doubles.
double pair_error(const Subframe& s, int r1, int r2) {
    const double gp = (brenvo::gbk1[r1][0] + brenvo::gbk2[r2][0]) / 16384.0;
    const double gc = s.gcode0 * (brenvo::gbk1[r1][1] + brenvo::gbk2[r2][1]) / 8192.0;
    double err = 0;
    for (int i = 0; i < 40; i++) {
        const double d = s.xn[i] - gp * s.y1[i] - gc * s.y2[i] / 4096.0;
        err += d * d;
    }
    return err;
}

// Only 32 of the 128 pairs are searched, around the unquantized optimum; the
// pair chosen must be about as good as the best of all 128.
TEST(QuaGain, ChoosesAPairAsGoodAsTheBestOfTheWholeCodebook) {
    struct Case {
        double gp, factor;
        int noise;
    };
    const Case cases[] = {{0.6, 1.0, 0},  {0.2, 3.0, 0},  {0.9, 0.5, 0},  {1.1, 1.5, 0},
                          {0.0, 2.0, 0},  {0.6, 1.0, 300}, {0.3, 4.0, 100}, {1.0, 0.2, 50}};
    unsigned seed = 1;
    for (const Case& c : cases) {
        Subframe s(c.gp, c.factor, seed++, c.noise);
        LevelledEncoder enc;
        Word16 gain_pit = -1, gain_cod = -1;
        const Word16 index = enc.Qua_gain(s.code, s.c, s.e, 40, &gain_pit, &gain_cod, 0);
        ASSERT_GE(index, 0);
        ASSERT_LE(index, 127);
        // Bits 4..6 and 0..3 are the mapped row numbers of the two stages.
        const int r1 = row1(index), r2 = row2(index);
        EXPECT_EQ(gain_pit, brenvo::gbk1[r1][0] + brenvo::gbk2[r2][0]);
        const double gc = s.gcode0 * (brenvo::gbk1[r1][1] + brenvo::gbk2[r2][1]) / 8192.0;
        EXPECT_NEAR(gain_cod / 2.0, gc, 0.01 * gc + 0.5);  // Q1

        double best = pair_error(s, 0, 0);
        for (int i = 0; i < 8; i++)
            for (int j = 0; j < 16; j++) best = std::min(best, pair_error(s, i, j));
        EXPECT_LE(pair_error(s, r1, r2), 1.05 * best + 40.0)
            << "gp " << c.gp << " factor " << c.factor << " noise " << c.noise;
    }
}

TEST(QuaGain, PredictorMemoryTakesTheChosenCorrectionFactor) {
    Subframe s(0.5, 2.0, 9);
    LevelledEncoder enc;
    Word16 gain_pit, gain_cod;
    const Word16 index = enc.Qua_gain(s.code, s.c, s.e, 40, &gain_pit, &gain_cod, 0);

    G729AEncoder probe;
    Word16 expected[4] = {PAST_LEVEL, PAST_LEVEL, PAST_LEVEL, PAST_LEVEL};
    probe.Gain_update(expected, brenvo::gbk1[row1(index)][1] + brenvo::gbk2[row2(index)][1]);
    EXPECT_TRUE(std::equal(expected, expected + 4, enc.past_qua_en));
    EXPECT_NE(enc.past_qua_en[0], PAST_LEVEL);
}

// The predictor memory belongs to the object: coding in one encoder leaves
// another untouched, and equal inputs on equal memories give equal results.
TEST(QuaGain, PredictorMemoryIsPerObject) {
    Subframe s(0.7, 1.2, 4);
    G729AEncoder a, b;
    Word16 gp_a, gc_a, gp_b, gc_b;
    const Word16 first = a.Qua_gain(s.code, s.c, s.e, 40, &gp_a, &gc_a, 0);
    a.Qua_gain(s.code, s.c, s.e, 40, &gp_a, &gc_a, 0);
    for (Word16 v : b.past_qua_en) EXPECT_EQ(v, PAST_INIT);
    EXPECT_EQ(b.Qua_gain(s.code, s.c, s.e, 40, &gp_b, &gc_b, 0), first);
}

// Under taming the unquantized pitch gain is held at 0.94 and no pair whose
// pitch parts sum to 16383 (~1.0) or more may be chosen.
TEST(QuaGain, TamingKeepsThePitchGainBelowOne) {
    for (double gp : {1.05, 1.2, 1.3}) {
        Subframe s(gp, 1.0, 12);
        LevelledEncoder free_enc, tamed_enc;
        Word16 gp_free, gc_free, gp_tamed, gc_tamed;
        free_enc.Qua_gain(s.code, s.c, s.e, 40, &gp_free, &gc_free, 0);
        tamed_enc.Qua_gain(s.code, s.c, s.e, 40, &gp_tamed, &gc_tamed, 1);
        EXPECT_GE(gp_free, 16383) << "gp " << gp;  // what taming has to prevent
        EXPECT_LT(gp_tamed, 16383) << "gp " << gp;
    }
    // Away from the limit taming changes nothing.
    Subframe s(0.5, 1.0, 13, 200);
    LevelledEncoder free_enc, tamed_enc;
    Word16 gp_free, gc_free, gp_tamed, gc_tamed;
    EXPECT_EQ(free_enc.Qua_gain(s.code, s.c, s.e, 40, &gp_free, &gc_free, 0),
              tamed_enc.Qua_gain(s.code, s.c, s.e, 40, &gp_tamed, &gc_tamed, 1));
}

// Proportional y1 and y2 make 4 c0 c2 - c4^2 vanish: here c0 = c2 = 1 (16384
// at Q14) and c4 = 2 (16384 at Q13), so 4 - 4 = 0. The quantizer must not
// divide by it; it searches from the first rows and carries on. With all
// error terms zero as well, every pair ties and the first (rows 0, 0) stays.
TEST(QuaGain, ProportionalVectorsSearchFromTheFirstRows) {
    Word16 code[40] = {0};
    code[0] = 8191;
    code[21] = -8192;
    struct Case {
        Word16 c[5], e[5];
        Word16 tameflag;
    };
    const Case cases[] = {
        {{16384, -16384, 16384, -16384, 16384}, {14, 13, 14, 13, 13}, 0},
        {{16384, -16384, 16384, -16384, 16384}, {14, 13, 14, 13, 13}, 1},
        {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0},
        {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        G729AEncoder enc;
        Word16 gain_pit, gain_cod;
        const Word16 index = enc.Qua_gain(code, c.c, c.e, 40, &gain_pit, &gain_cod, c.tameflag);
        EXPECT_LT(row1(index), 4);
        EXPECT_LT(row2(index), 8);
        if (c.c[0] == 0) {
            EXPECT_EQ(index, brenvo::map1[0] * 16 + brenvo::map2[0]);
        }
    }
}

// Real proportional vectors: with y2 = 8 y1 the rounded correlations give
// 4 c0 c2 - c4^2 = 0 exactly, which would stop the process in div_s.
TEST(QuaGain, ProportionalRealVectorsNeverStopTheProcess) {
    for (unsigned seed = 1; seed <= 20; seed++) {
        std::mt19937 rng(seed);
        Word16 xn[40], y1[40], y2[40], code[40] = {0}, c[5], e[5];
        code[seed % 40] = 8191;
        for (int i = 0; i < 40; i++) {
            y1[i] = static_cast<Word16>(static_cast<int>(rng() % 2001) - 1000);
            y2[i] = static_cast<Word16>(8 * y1[i]);
            xn[i] = static_cast<Word16>(static_cast<int>(rng() % 2001) - 1000);
        }
        correlation_set(xn, y1, y2, c, e);
        G729AEncoder enc;
        Word16 gain_pit, gain_cod;
        const Word16 index = enc.Qua_gain(code, c, e, 40, &gain_pit, &gain_cod, 0);
        EXPECT_GE(index, 0);
        EXPECT_LE(index, 127);
    }
}

// x follows the pitch gain (gbk2 thresholds), y the code gain (gbk1 thresholds).
TEST(GbkPresel, CandidatesGrowWithTheirGainAndStayInRange) {
    G729AEncoder enc;
    const Word16 gcode0 = 200;  // 12.5 in Q4
    Word16 prev1 = 0, prev2 = 0, cand1, cand2;
    for (int gp = 0; gp <= 32767; gp += 64) {  // Q9 pitch gain, code gain fixed
        const Word16 best[2] = {static_cast<Word16>(gp), 40};
        enc.Gbk_presel(best, &cand1, &cand2, gcode0);
        ASSERT_GE(cand2, prev2);
        ASSERT_LE(cand2, 8);
        prev2 = cand2;
    }
    EXPECT_EQ(prev2, 8);
    for (int gc = 0; gc <= 32767; gc += 16) {  // Q2 code gain, pitch gain fixed
        const Word16 best[2] = {256, static_cast<Word16>(gc)};
        enc.Gbk_presel(best, &cand1, &cand2, gcode0);
        ASSERT_GE(cand1, prev1);
        ASSERT_LE(cand1, 4);
        prev1 = cand1;
    }
    EXPECT_EQ(prev1, 4);
    const Word16 zero[2] = {0, 0};
    enc.Gbk_presel(zero, &cand1, &cand2, gcode0);
    EXPECT_EQ(cand1, 0);
    EXPECT_EQ(cand2, 0);
}

// With gcode0 = 0 every threshold is 0 and the test is "coordinate < 0".
// best_gain (0, 1000): x = 2 * extract_h(128000 << 2) * INV = 14 * -17103 < 0,
// so all 8 second-stage thresholds pass; y = 2 * -487 * INV > 0 passes none.
TEST(GbkPresel, NonPositivePredictedGainReversesTheTest) {
    G729AEncoder enc;
    const Word16 best[2] = {0, 1000};
    Word16 cand1 = -1, cand2 = -1;
    enc.Gbk_presel(best, &cand1, &cand2, 0);
    EXPECT_EQ(cand1, 0);
    EXPECT_EQ(cand2, 8);
}

}  // namespace
