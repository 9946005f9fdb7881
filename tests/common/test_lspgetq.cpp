#include <gtest/gtest.h>

#include <string>

#include "codec_ops.h"
#include "tab_ld8a.h"

using brenvo::M;
using brenvo::Word16;

namespace {

std::string stability_output(Word16 buf[10]) {
    CodecOps op;
    testing::internal::CaptureStdout();
    op.Lsp_stability(buf);
    return testing::internal::GetCapturedStdout();
}

TEST(LspStability, WellSpacedVectorPassesSilently) {
    Word16 buf[10] = {2339, 4679, 7018, 9358, 11698, 14037, 16377, 18717, 21056, 23396};
    const Word16 before[10] = {2339, 4679, 7018, 9358, 11698, 14037, 16377, 18717, 21056, 23396};
    EXPECT_EQ(stability_output(buf), "");
    EXPECT_TRUE(std::equal(buf, buf + 10, before));
}

TEST(LspStability, ClampsLowAndHighWithWarnings) {
    Word16 buf[10] = {10, 4679, 7018, 9358, 11698, 14037, 16377, 18717, 21056, 30000};
    EXPECT_EQ(stability_output(buf), "lsp_stability warning Low \nlsp_stability warning High \n");
    EXPECT_EQ(buf[0], 40);
    EXPECT_EQ(buf[9], 25681);
}

TEST(LspStability, ReverseOrderIsNotSortedButForcedApart) {
    Word16 buf[10] = {9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1000, 500};
    stability_output(buf);
    // One exchange pass carries 9000 to the end; the spacing pass builds steps of 321.
    EXPECT_EQ(buf[0], 8000);
    for (int j = 1; j < 10; j++) EXPECT_EQ(buf[j], buf[j - 1] + 321) << j;
}

TEST(LspStability, HighClampComesLastSoTheLastSpacingMayShrink) {
    Word16 buf[10] = {2000, 5000, 8000, 11000, 14000, 17000, 20000, 23000, 25600, 26000};
    stability_output(buf);
    EXPECT_EQ(buf[9], 25681);
    EXPECT_LT(buf[9] - buf[8], 321);
}

struct ExpandCase {
    Word16 left, right, new_left, new_right;
};

TEST(LspExpand, MovesCloseNeighboursApartSymmetrically) {
    const ExpandCase cases[] = {
        {5000, 5000, 4995, 5005},  // equal: 5 each way
        {5000, 5009, 5000, 5009},  // 9 apart: untouched
        {5000, 5008, 4999, 5009},  // 8 apart: 1 each way
        {5000, 5100, 5000, 5100},
    };
    for (const ExpandCase& c : cases) {
        CodecOps op;
        Word16 buf[10] = {c.left, c.right, 10000, 12000, 14000, 16000, 18000, 20000, 22000, 24000};
        op.Lsp_expand_1_2(buf, 10);
        EXPECT_EQ(buf[0], c.new_left) << c.left << "," << c.right;
        EXPECT_EQ(buf[1], c.new_right) << c.left << "," << c.right;
    }
}

TEST(LspGetQuant, PredictsFromTheOldMemoryThenPushesTheCodevector) {
    CodecOps op;
    Word16 freq_prev[4][M];
    for (auto& row : freq_prev) std::copy(brenvo::freq_prev_reset, brenvo::freq_prev_reset + M, row);

    Word16 first[M], second[M];
    op.Lsp_get_quant(brenvo::lspcb1, brenvo::lspcb2, 5, 7, 9, brenvo::fg[0], freq_prev, first, brenvo::fg_sum[0]);

    // Row 0 now holds the expanded codevector; rows 1..3 the reset vector.
    Word16 buf[M];
    for (int j = 0; j < M; j++) buf[j] = op.add(brenvo::lspcb1[5][j], brenvo::lspcb2[j < 5 ? 7 : 9][j]);
    op.Lsp_expand_1_2(buf, 10);
    op.Lsp_expand_1_2(buf, 5);
    EXPECT_TRUE(std::equal(buf, buf + M, freq_prev[0]));
    EXPECT_TRUE(std::equal(brenvo::freq_prev_reset, brenvo::freq_prev_reset + M, freq_prev[3]));

    op.Lsp_get_quant(brenvo::lspcb1, brenvo::lspcb2, 5, 7, 9, brenvo::fg[0], freq_prev, second, brenvo::fg_sum[0]);
    EXPECT_FALSE(std::equal(first, first + M, second));
}

TEST(LspPrevExtract, RecoversTheComposedCodevector) {
    CodecOps op;
    Word16 freq_prev[4][M];
    for (int k = 0; k < 4; k++)
        for (int j = 0; j < M; j++) freq_prev[k][j] = static_cast<Word16>(brenvo::freq_prev_reset[j] + 150 * k - 40 * j);
    for (int mode = 0; mode < 2; mode++) {
        Word16 ele[M], lsf[M], back[M];
        for (int j = 0; j < M; j++) ele[j] = static_cast<Word16>(2400 * (j + 1) - 300);
        op.Lsp_prev_compose(ele, lsf, brenvo::fg[mode], freq_prev, brenvo::fg_sum[mode]);
        op.Lsp_prev_extract(lsf, back, brenvo::fg[mode], freq_prev, brenvo::fg_sum_inv[mode]);
        for (int j = 0; j < M; j++) EXPECT_NEAR(back[j], ele[j], 8) << "mode " << mode << " j " << j;
    }
}

TEST(LspPrevUpdate, ShiftsRowsNewestFirst) {
    CodecOps op;
    Word16 freq_prev[4][M];
    for (int k = 0; k < 4; k++)
        for (int j = 0; j < M; j++) freq_prev[k][j] = static_cast<Word16>(100 * k + j);
    Word16 ele[M];
    for (int j = 0; j < M; j++) ele[j] = static_cast<Word16>(-j);
    op.Lsp_prev_update(ele, freq_prev);
    for (int j = 0; j < M; j++) {
        EXPECT_EQ(freq_prev[0][j], -j);
        EXPECT_EQ(freq_prev[1][j], j);
        EXPECT_EQ(freq_prev[2][j], 100 + j);
        EXPECT_EQ(freq_prev[3][j], 200 + j);
    }
}

}  // namespace
