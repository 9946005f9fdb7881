/*
 * Checks the gain predictor's four-entry energy memory: how a received or an erased frame enters
 * it, and how it steers the predicted gain. The caller owns the memory, newest entry first, in
 * units of 1/1024 dB. Updates shift it by one and drop the oldest entry, while prediction only
 * reads it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "codec_ops.h"

using brenvo::Word16;
using brenvo::Word32;

namespace {

TEST(GainUpdate, UnitCorrectionFactorEntersZeroDecibels) {
    CodecOps op;
    Word16 mem[4] = {1, 2, 3, 4};
    // 8192 is a factor of 1.0, hence 0 dB in front; the old 4 falls out.
    op.Gain_update(mem, 8192);
    const Word16 expected[4] = {0, 1, 2, 3};
    EXPECT_TRUE(std::equal(mem, mem + 4, expected));
}

TEST(GainUpdate, DoubleFactorEntersAboutSixDecibels) {
    CodecOps op;
    Word16 mem[4] = {-14336, -14336, -14336, -14336};
    op.Gain_update(mem, 16384);
    EXPECT_NEAR(mem[0], 6.0206 * 1024, 2);
}

struct ErasureCase {
    Word16 before[4];
    Word16 entered;
};

TEST(GainUpdateErasure, EntersTheMeanLessFourDecibelsWithAFloor) {
    // 4096 is 4 dB. In the second case the mean is 4096 / 4 = 1024, so -3072 enters; in the third,
    // -12000 - 4096 = -16096 is raised to -14336.
    const ErasureCase cases[] = {
        {{0, 0, 0, 0}, -4096},
        {{4096, 2048, 0, -2048}, 1024 - 4096},
        {{-12000, -12000, -12000, -12000}, -14336},  // floored
        {{-14336, -14336, -14336, -14336}, -14336},  // stays at the floor
    };
    for (const ErasureCase& c : cases) {
        CodecOps op;
        Word16 mem[4];
        std::copy(c.before, c.before + 4, mem);
        op.Gain_update_erasure(mem);
        EXPECT_EQ(mem[0], c.entered);
        EXPECT_TRUE(std::equal(c.before, c.before + 3, mem + 1));
    }
}

TEST(GainPredict, HigherPastEnergyPredictsAHigherGainAndLeavesMemory) {
    CodecOps op;
    Word16 code[40] = {0};
    code[0] = 8191;
    code[11] = -8192;
    code[22] = 8191;
    code[38] = -8192;

    // Both runs use the same code vector, so its energy cancels when the gains are compared.
    Word16 low[4] = {-14336, -14336, -14336, -14336};
    Word16 high[4] = {0, 0, 0, 0};
    Word16 g_low, e_low, g_high, e_high;
    op.Gain_predict(low, code, 40, &g_low, &e_low);
    op.Gain_predict(high, code, 40, &g_high, &e_high);
    EXPECT_EQ(low[0], -14336);
    EXPECT_EQ(high[0], 0);
    for (Word16 g : {g_low, g_high}) {
        // The mantissa comes back normalized, with the scale held in the exponent.
        EXPECT_GE(g, 16384);
        EXPECT_LE(g, 32767);
    }
    // Both predicted gains as real numbers: gcode0 * 2^-exp.
    const double lo = g_low / double(1 << e_low), hi = g_high / double(1 << e_high);
    // 14 dB more memory (weights sum to 1.79) raises the gain by about 25 dB.
    EXPECT_NEAR(20 * std::log10(hi / lo), 14 * (5571 + 4751 + 2785 + 1556) / 8192.0, 0.2);
}

}  // namespace
