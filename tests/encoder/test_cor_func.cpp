#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "G729AEncoder.h"

using brenvo::G729AEncoder;
using brenvo::Word16;
using brenvo::Word32;

namespace {

// D[i] = sum_{j>=i} 2 X[j] h[j-i], shifted right by 18 - min(norm_l(peak), 16).
TEST(CorHX, ShiftFollowsThePeakMagnitude) {
    struct Case {
        Word16 x39, h0;   // only X[39] and h[0] non-zero: D[39] carries the peak 2*x39*h0
        Word16 d39;
    };
    const Case cases[] = {
        {0, 4096, 0},          // zero target: shift 18, all zeros
        {4096, 1, 2048},       // peak 2^13, norm 17 clamped to 16: shift 2
        {16384, 1, 4096},      // peak 2^15, norm 15: shift 3
        {4096, 128, 4096},     // peak 2^20, norm 10: shift 8
        {-4096, 128, -4096},   // the sign is kept; the peak is a magnitude
        {30000, 30000, 6866},  // 1.8e9, norm 0: shift 18
    };
    for (const Case& c : cases) {
        G729AEncoder enc;
        Word16 h[40] = {0}, X[40] = {0}, D[40];
        h[0] = c.h0;
        X[39] = c.x39;
        enc.Cor_h_X(h, X, D);
        EXPECT_EQ(D[39], c.d39) << "x39 " << c.x39 << " h0 " << c.h0;
        for (int i = 0; i < 39; i++) EXPECT_EQ(D[i], 0);
    }
}

TEST(CorHX, LargestValueGetsThirteenBits) {
    std::mt19937 rng(11);
    for (int amp : {10, 1000, 30000}) {
        Word16 h[40], X[40], D[40];
        for (int i = 0; i < 40; i++) {
            h[i] = static_cast<Word16>(std::lround(4096 * std::pow(0.85, i)));
            X[i] = static_cast<Word16>(static_cast<int>(rng() % (2 * amp + 1)) - amp);
        }
        G729AEncoder enc;
        enc.Cor_h_X(h, X, D);
        int peak = 0;
        for (Word16 d : D) peak = std::max(peak, std::abs(int(d)));
        EXPECT_GE(peak, 4096) << "amplitude " << amp;
        EXPECT_LT(peak, 8192) << "amplitude " << amp;
    }
}

// Entry i stands for g_coeff[i] * 2^-exp_g_coeff[i]; y2 is Q12.
TEST(CorrXy2, MantissaAndExponentCarryTheThreeCorrelations) {
    std::mt19937 rng(5);
    for (int amp : {50, 2000, 30000}) {
        Word16 xn[40], y1[40], y2[40];
        double y2y2 = 0, xny2 = 0, y1y2 = 0;
        for (int i = 0; i < 40; i++) {
            xn[i] = static_cast<Word16>(static_cast<int>(rng() % 4001) - 2000);
            y1[i] = static_cast<Word16>(xn[i] / 2 + static_cast<int>(rng() % 201) - 100);
            y2[i] = static_cast<Word16>(static_cast<int>(rng() % (2 * amp + 1)) - amp);
            const double y2v = (y2[i] >> 3) / 512.0;  // the routine works on y2 / 8
            y2y2 += y2v * y2v;
            xny2 += xn[i] * y2v;
            y1y2 += y1[i] * y2v;
        }
        G729AEncoder enc;
        Word16 g[5] = {0}, e[5] = {0};
        enc.Corr_xy2(xn, y1, y2, g, e);
        auto value = [&](int i) { return g[i] * std::ldexp(1.0, -e[i]); };
        EXPECT_NEAR(value(2), y2y2, 1e-4 * y2y2 + std::ldexp(1.0, -19));
        EXPECT_NEAR(value(3), -2 * xny2, 1e-4 * std::fabs(xny2) + std::ldexp(1.0, -9));
        EXPECT_NEAR(value(4), 2 * y1y2, 1e-4 * std::fabs(y1y2) + std::ldexp(1.0, -9));
        EXPECT_EQ(g[0], 0);  // entries 0 and 1 belong to the caller
        EXPECT_EQ(e[1], 0);
    }
}

TEST(CorrXy2, ZeroCodevectorStillGivesPositiveNormalisedSums) {
    G729AEncoder enc;
    Word16 xn[40], y1[40], y2[40] = {0};
    for (int i = 0; i < 40; i++) xn[i] = y1[i] = static_cast<Word16>(i * 10);
    Word16 g[5], e[5];
    enc.Corr_xy2(xn, y1, y2, g, e);
    // Each sum starts at 1: mantissa 16384 at exponent 30 + the entry's offset.
    EXPECT_EQ(g[2], 16384);
    EXPECT_EQ(e[2], 33);
    EXPECT_EQ(g[3], -16384);
    EXPECT_EQ(e[3], 23);
    EXPECT_EQ(g[4], 16384);
    EXPECT_EQ(e[4], 23);
}

}  // namespace
