#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "G729AEncoder.h"

using brenvo::G729AEncoder;
using brenvo::Word16;
using brenvo::Word32;

namespace {

constexpr int PIT_MAX = 143;
constexpr int L_FRAME = 80;

// Weighted speech with its 143-sample history: sig() points at sample 0.
struct WeightedSpeech {
    std::vector<Word16> buf = std::vector<Word16>(PIT_MAX + L_FRAME, 0);
    Word16* sig() { return buf.data() + PIT_MAX; }
};

// A pulse train of the given period: a 5-sample triangle, scaled by amp/4.
WeightedSpeech pulse_train(int period, int amp) {
    WeightedSpeech w;
    const int shape[5] = {1, 3, 4, 3, 1};
    for (int n = -PIT_MAX; n < L_FRAME; n++) {
        const int phase = ((n % period) + period) % period;
        w.sig()[n] = static_cast<Word16>(phase < 5 ? shape[phase] * amp / 4 : 0);
    }
    return w;
}

TEST(PitchOlFast, AllZeroSpeechKeepsTheShortestSection) {
    G729AEncoder enc;
    WeightedSpeech w;
    EXPECT_EQ(enc.Pitch_ol_fast(w.sig(), PIT_MAX, L_FRAME), 20);
}

// Every scaling path must keep the correlations meaningful: tiny signals are
// scaled up (otherwise all maxima read 0 and 20 wins), loud ones down
// (otherwise the energy saturates and the low 16 bits of the product wrap).
TEST(PitchOlFast, FindsThePeriodOfAPulseTrainAtEveryLevel) {
    struct Case {
        int period, amp;
    };
    const Case cases[] = {
        {57, 4},     {57, 400},   {57, 32767},  // scale up, copy, scale down
        {30, 4},     {30, 32767},               // multiples of 30 in all sections: shortest wins
        {81, 3000},                             // odd: even winner 80 or 82, neighbour 81
        {143, 3000},                            // even winner 142, neighbour 143
        {79, 3000}, {100, 20000}, {25, 20000},
    };
    for (const Case& c : cases) {
        G729AEncoder enc;
        WeightedSpeech w = pulse_train(c.period, c.amp);
        EXPECT_EQ(enc.Pitch_ol_fast(w.sig(), PIT_MAX, L_FRAME), c.period)
            << "period " << c.period << " amplitude " << c.amp;
    }
}

// The decimated energy reads odd samples only (from -143), so loud even samples
// leave it at 0 and the x8 scaling clips them to 32767. Each product of two
// clipped samples is then about 2^31: delays 58 and 60 (two and four pulse
// pairs) both saturate, the tie keeps 58, and 118 ties with 120 the same way.
TEST(PitchOlFast, LoudSamplesSkippedByTheEnergySumSaturateTheScaling) {
    G729AEncoder enc;
    WeightedSpeech w;
    for (int n = -PIT_MAX; n < L_FRAME; n++) {
        const int phase = ((n % 60) + 60) % 60;
        if (phase == 0 || phase == 2) w.sig()[n] = 30000;
    }
    EXPECT_EQ(enc.Pitch_ol_fast(w.sig(), PIT_MAX, L_FRAME), 58);
}

TEST(DotProduct, SumsDoubledProductsWithSaturation) {
    G729AEncoder enc;
    const Word16 x[3] = {3, -4, 5};
    const Word16 y[3] = {7, 2, -1};
    EXPECT_EQ(enc.Dot_Product(x, y, 3), 2 * (21 - 8 - 5));
    EXPECT_EQ(enc.Dot_Product(x, y, 0), 0);
    const Word16 big[4] = {32767, 32767, 32767, 32767};
    EXPECT_EQ(enc.Dot_Product(big, big, 4), brenvo::MAX_32);
}

struct LagCase {
    Word16 T0, frac, pit_flag, min_in, max_in;
    Word16 index, min_out, max_out;
};

TEST(EncLag3, CodeSpacesAndSecondSubframeWindow) {
    const LagCase cases[] = {
        // First subframe: 3*T0 - 58 + frac up to 85, T0 + 112 above.
        {20, -1, 0, 0, 0, 1, 20, 29},
        {20, 0, 0, 0, 0, 2, 20, 29},
        {22, 0, 0, 0, 0, 8, 20, 29},
        {84, 1, 0, 0, 0, 195, 79, 88},
        {85, 0, 0, 0, 0, 197, 80, 89},
        {86, 0, 0, 0, 0, 198, 81, 90},
        {140, 0, 0, 0, 0, 252, 134, 143},  // 135..144 moved inside 143
        {143, 0, 0, 0, 0, 255, 134, 143},
        // Second subframe: 3*(T0 - T0_min) + 2 + frac; window untouched.
        {50, -1, 40, 50, 59, 1, 50, 59},
        {50, 0, 40, 50, 59, 2, 50, 59},
        {59, 1, 40, 50, 59, 30, 50, 59},
        {143, 1, 40, 134, 143, 30, 134, 143},
    };
    for (const LagCase& c : cases) {
        G729AEncoder enc;
        Word16 t0_min = c.min_in, t0_max = c.max_in;
        EXPECT_EQ(enc.Enc_lag3(c.T0, c.frac, &t0_min, &t0_max, 20, 143, c.pit_flag), c.index)
            << "T0 " << c.T0 << " frac " << c.frac;
        EXPECT_EQ(t0_min, c.min_out) << "T0 " << c.T0;
        EXPECT_EQ(t0_max, c.max_out) << "T0 " << c.T0;
    }
}

// g_coeff holds <y1,y1> = g[0] * 2^g[1] and <xn,y1> = g[2] * 2^g[3].
double mantissa_value(Word16 m, Word16 e) { return m * std::ldexp(1.0, e); }

TEST(GPitch, ZeroVectorGivesZeroGainAndMarksTheCorrelation) {
    G729AEncoder enc;
    Word16 xn[40], y1[40] = {0};
    for (int i = 0; i < 40; i++) xn[i] = static_cast<Word16>(100 * i - 2000);
    Word16 g[4];
    EXPECT_EQ(enc.G_pitch(xn, y1, g, 40), 0);
    EXPECT_EQ(g[0], 16384);  // the energy sum starts at 1
    EXPECT_EQ(g[1], -15);
    EXPECT_EQ(g[2], 0);
    EXPECT_EQ(g[3], -15);
}

TEST(GPitch, GainAndCorrelationsOverTheScalingPaths) {
    struct Case {
        int y_amp;       // y1[i] = y_amp * pattern[i] / 1000
        double ratio;    // xn = ratio * y1, rounded
        bool yy_saturates, xy_saturates;  // first-pass sums (checked below)
    };
    const Case cases[] = {
        {300, 0.5, false, false},
        {300, -0.7, false, false},  // negative correlation: gain 0
        {300, 1.5, false, false},   // clamped to 1.2
        {12000, 1.0, true, true},   // both sums redone on y1/4
        {12000, 0.25, true, false},
        {12000, 1.5, true, true},
    };
    std::mt19937 rng(7);
    Word16 pattern[40];
    for (Word16& p : pattern) p = static_cast<Word16>(static_cast<int>(rng() % 2001) - 1000);
    for (const Case& c : cases) {
        G729AEncoder enc;
        Word16 xn[40], y1[40], g[4];
        double yy = 0, xy = 0;
        for (int i = 0; i < 40; i++) {
            y1[i] = static_cast<Word16>(pattern[i] * c.y_amp / 1000);
            xn[i] = static_cast<Word16>(std::lround(y1[i] * c.ratio));
            yy += double(y1[i]) * y1[i];
            xy += double(xn[i]) * y1[i];
        }
        ASSERT_EQ(2 * yy + 1 > brenvo::MAX_32, c.yy_saturates);
        ASSERT_EQ(2 * xy > brenvo::MAX_32, c.xy_saturates);

        const Word16 gain = enc.G_pitch(xn, y1, g, 40);
        const double expected = std::min(std::max(xy / yy, 0.0), 1.2) * 16384;
        EXPECT_NEAR(gain, expected, 4) << "amp " << c.y_amp << " ratio " << c.ratio;
        EXPECT_NEAR(mantissa_value(g[0], g[1]) / yy, 1.0, 1e-3);
        if (xy > 0) {
            EXPECT_NEAR(mantissa_value(g[2], g[3]) / xy, 1.0, 1e-3);
        } else {
            EXPECT_EQ(gain, 0);
            EXPECT_EQ(g[3], -15);
            EXPECT_LT(g[2], 0);  // still the computed value
        }
    }
}

// Excitation history with the subframe at exc(); a unit impulse response makes
// the backward-filtered target proportional to the target itself.
struct PitchFixture {
    std::vector<Word16> buf = std::vector<Word16>(154 + 40, 0);
    Word16 h[40] = {4096};
    Word16* exc() { return buf.data() + 154; }
    void fill_history(unsigned seed) {
        std::mt19937 rng(seed);
        for (int i = 0; i < 154; i++)
            buf[i] = static_cast<Word16>(static_cast<int>(rng() % 8001) - 4000);
    }
    // The adaptive-codebook vector of delay T0 + frac/3, as the decoder builds it.
    std::vector<Word16> adaptive(Word16 T0, Word16 frac) {
        std::vector<Word16> copy(buf);
        G729AEncoder tool;
        tool.Pred_lt_3(copy.data() + 154, T0, frac, 40);
        return std::vector<Word16>(copy.begin() + 154, copy.end());
    }
};

TEST(PitchFr3Fast, FindsTheDelayAndFractionOfThePastExcitation) {
    struct Case {
        Word16 T0, frac, i_subfr, t0_min, t0_max;
        Word16 found_frac;  // what the search reports
    };
    const Case cases[] = {
        {50, 0, 0, 47, 53, 0},
        {50, -1, 0, 47, 53, -1},
        {50, 1, 40, 45, 54, 1},
        {84, 1, 0, 81, 87, 1},
        {100, 1, 40, 95, 104, 1},
        {100, 1, 0, 97, 103, 0},  // first subframe above 84: integer delays only
        {22, -1, 0, 20, 26, -1},
    };
    for (const Case& c : cases) {
        PitchFixture f;
        f.fill_history(c.T0);
        const std::vector<Word16> target = f.adaptive(c.T0, c.frac);
        G729AEncoder enc;
        Word16 frac = 9;
        const Word16 t0 = enc.Pitch_fr3_fast(f.exc(), target.data(), f.h, 40, c.t0_min, c.t0_max,
                                             c.i_subfr, &frac);
        EXPECT_EQ(t0, c.T0) << "T0 " << c.T0 << " frac " << c.frac;
        EXPECT_EQ(frac, c.found_frac) << "T0 " << c.T0 << " frac " << c.frac;
        // exc holds the vector of the reported delay.
        const std::vector<Word16> chosen = f.adaptive(t0, frac);
        EXPECT_TRUE(std::equal(chosen.begin(), chosen.end(), f.exc())) << "T0 " << c.T0;
    }
}

TEST(PitchFr3Fast, EqualCorrelationsKeepTheSmallestDelayAndFractionZero) {
    PitchFixture f;  // all-zero history: every correlation is 0
    Word16 target[40];
    for (int i = 0; i < 40; i++) target[i] = static_cast<Word16>(i * 37 - 700);
    G729AEncoder enc;
    Word16 frac = 9;
    EXPECT_EQ(enc.Pitch_fr3_fast(f.exc(), target, f.h, 40, 60, 69, 40, &frac), 60);
    EXPECT_EQ(frac, 0);
    EXPECT_TRUE(std::all_of(f.exc(), f.exc() + 40, [](Word16 v) { return v == 0; }));
}

}  // namespace
