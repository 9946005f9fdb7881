#include <gtest/gtest.h>

#include <cmath>

#include "codec_ops.h"
#include "tab_ld8a.h"

using brenvo::Word16;
using brenvo::Word32;

namespace {

const double kPi = 3.14159265358979323846;

// LSPs of A(z) = 1: the cosines of k*pi/11, Q15.
void flat_lsp(Word16 lsp[10]) {
    for (int k = 1; k <= 10; k++) lsp[k - 1] = static_cast<Word16>(std::lround(32767 * std::cos(k * kPi / 11)));
}

TEST(LsfLsp2, FollowsTheCosineAcrossTheRange) {
    CodecOps op;
    for (int f = 0; f <= 25681; f += 37) {
        Word16 lsf[1] = {static_cast<Word16>(f)}, lsp[1];
        op.Lsf_lsp2(lsf, lsp, 1);
        // Linear interpolation over steps of pi/64 errs by up to 32768 (pi/64)^2 / 8 = 10,
        // plus one where the first entry is held at 32767 and one for truncation.
        EXPECT_NEAR(lsp[0], 32768 * std::cos(f / 8192.0), 12) << "lsf " << f;
    }
}

TEST(LsfLsp2, EndPoints) {
    CodecOps op;
    Word16 lsf[2] = {0, 25681}, lsp[2];
    op.Lsf_lsp2(lsf, lsp, 2);
    EXPECT_EQ(lsp[0], 32767);
    // 25681 lies in the last table segment (index 63) without clamping.
    const Word16 freq = op.mult(25681, 20861);
    EXPECT_EQ(op.shr(freq, 8), 63);
    EXPECT_EQ(lsp[1], op.add(brenvo::table2[63],
                             op.extract_l(op.L_shr(op.L_mult(brenvo::slope_cos[63], freq & 255), 13))));
    // LSFs beyond pi read inside the tables.
    Word16 far[1] = {32767}, out[1];
    op.Lsf_lsp2(far, out, 1);
    EXPECT_LT(out[0], -32000);
}

TEST(LspLsf2, InvertsLsfLsp2) {
    CodecOps op;
    Word16 lsf[10], lsp[10], back[10];
    for (int i = 0; i < 10; i++) lsf[i] = static_cast<Word16>(1500 + 2300 * i);
    op.Lsf_lsp2(lsf, lsp, 10);
    op.Lsp_lsf2(lsp, back, 10);
    for (int i = 0; i < 10; i++) EXPECT_NEAR(back[i], lsf[i], 8) << i;
}

TEST(LspAz, FlatSpectrumGivesUnitFilter) {
    CodecOps op;
    Word16 lsp[10], a[11];
    flat_lsp(lsp);
    op.Lsp_Az(lsp, a);
    EXPECT_EQ(a[0], 4096);
    for (int i = 1; i <= 10; i++) EXPECT_NEAR(a[i], 0, 2) << i;
}

TEST(IntQlpc, EqualVectorsHalveBeforeAveraging) {
    CodecOps op;
    Word16 lsp[10] = {30001, 26000, 21003, 15000, 8001, 1, -7999, -15000, -21001, -26000};
    Word16 Az[22], a_new[11], a_mid[11], halved[10];
    op.Int_qlpc(lsp, lsp, Az);
    op.Lsp_Az(lsp, a_new);
    for (int i = 0; i < 10; i++) halved[i] = static_cast<Word16>(lsp[i] & 1 ? lsp[i] - 1 : lsp[i]);
    op.Lsp_Az(halved, a_mid);
    EXPECT_TRUE(std::equal(a_new, a_new + 11, Az + 11));
    EXPECT_TRUE(std::equal(a_mid, a_mid + 11, Az));
}

}  // namespace
