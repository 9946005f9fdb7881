#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "codec_ops.h"
#include "lsp_model.h"
#include "tab_ld8a.h"

using brenvo::M;
using brenvo::Word16;

namespace {

std::string stability_output(Word16 buf[10]) {
    CodecOps op;
    // Capture has to start before the call, since the warnings are printed during it. Google Test
    // allows one stdout capture at a time, so callers must not already hold one.
    testing::internal::CaptureStdout();
    op.Lsp_stability(buf);
    return testing::internal::GetCapturedStdout();
}

TEST(LspStability, WellSpacedVectorPassesSilently) {
    // The gaps are all far above 321 and the ends lie within 40 to 25681, so no repair applies.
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
    // After the exchange pass the order is 8000, 7000, ... 500, 9000. Spacing then works upwards
    // from 8000, giving 8321, 8642 and so on, and even the 9000 at the end is raised to 8000 + 9 *
    // 321 = 10889.
    Word16 buf[10] = {9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1000, 500};
    stability_output(buf);
    // One exchange pass carries 9000 to the end; the spacing pass builds steps of 321.
    EXPECT_EQ(buf[0], 8000);
    for (int j = 1; j < 10; j++) EXPECT_EQ(buf[j], buf[j - 1] + 321) << j;
}

// Each repair reaches the last pair (8, 9), alone out of order or too close.
TEST(LspStability, TheLastPairIsRepairedToo) {
    struct Case {
        Word16 last_two[2], expected[2];
    };
    const Case cases[] = {
        {{21000, 20000}, {20000, 21000}},  // out of order: exchanged
        {{21000, 21100}, {21000, 21321}},  // 100 apart: raised to 321 above
        {{21000, 20900}, {20900, 21221}},  // both: exchanged, then raised
    };
    for (const Case& c : cases) {
        // The first eight values are in order and far apart, so a change in them would mean that a
        // repair touched the wrong pair.
        Word16 buf[10] = {2000, 4500, 7000, 9500, 12000, 14500, 17000, 19000, c.last_two[0], c.last_two[1]};
        stability_output(buf);
        const Word16 expected[10] = {2000, 4500, 7000, 9500, 12000, 14500, 17000, 19000, c.expected[0], c.expected[1]};
        EXPECT_TRUE(std::equal(buf, buf + 10, expected)) << c.last_two[0] << ", " << c.last_two[1] << " became "
                                                         << buf[8] << ", " << buf[9];
    }
}

TEST(LspStability, HighClampComesLastSoTheLastSpacingMayShrink) {
    // The last gap of 400 passes the spacing step, then 26000 is cut to 25681 and leaves only 81.
    // In the opposite order spacing would lift the last value to 25600 + 321 = 25921, above the
    // limit.
    Word16 buf[10] = {2000, 5000, 8000, 11000, 14000, 17000, 20000, 23000, 25600, 26000};
    stability_output(buf);
    EXPECT_EQ(buf[9], 25681);
    EXPECT_LT(buf[9] - buf[8], 321);
}

struct ExpandCase {
    Word16 left, right, new_left, new_right;
};

TEST(LspExpand, MovesCloseNeighboursApartSymmetrically) {
    // Each side moves by half of 10 minus the gap, rounded down: a gap of 8 gives 1, while a gap
    // of 9 gives 0.
    const ExpandCase cases[] = {
        {5000, 5000, 4995, 5005},  // equal: 5 each way
        {5000, 5009, 5000, 5009},  // 9 apart: untouched
        {5000, 5008, 4999, 5009},  // 8 apart: 1 each way
        {5000, 5100, 5000, 5100},
    };
    for (const ExpandCase& c : cases) {
        CodecOps op;
        // The remaining values are thousands apart, so only the first pair can move.
        Word16 buf[10] = {c.left, c.right, 10000, 12000, 14000, 16000, 18000, 20000, 22000, 24000};
        op.Lsp_expand_1_2(buf, 10);
        EXPECT_EQ(buf[0], c.new_left) << c.left << "," << c.right;
        EXPECT_EQ(buf[1], c.new_right) << c.left << "," << c.right;
    }
}

// The pass reaches the last pair (entries 8 and 9) too.
TEST(LspExpand, MovesTheLastPairApart) {
    CodecOps op;
    Word16 buf[10] = {2000, 4000, 6000, 8000, 10000, 12000, 14000, 16000, 20000, 20000};
    op.Lsp_expand_1_2(buf, 10);
    EXPECT_EQ(buf[8], 19995);
    EXPECT_EQ(buf[9], 20005);
}

// Against the independent model (lsp_model.h), over several frames and both
// modes: the LSFs, and the memory (the expanded codevector pushed as row 0).
TEST(LspGetQuant, PredictsFromTheOldMemoryThenPushesTheCodevector) {
    // Each row is the predictor mode followed by three codebook indices. The first row is repeated
    // so that the same indices are decoded again with a changed memory.
    const int frames[][4] = {{0, 5, 7, 9}, {0, 5, 7, 9}, {1, 100, 0, 31}, {1, 3, 20, 2}, {0, 127, 31, 0}, {1, 64, 16, 16}};
    CodecOps op;
    Word16 freq_prev[4][M];
    // All four rows start from the reset vector; the codec and the model must share their starting
    // history for later frames to agree.
    for (auto& row : freq_prev) std::copy(brenvo::freq_prev_reset, brenvo::freq_prev_reset + M, row);
    brenvo_test::LspModel model;
    testing::internal::CaptureStdout();
    for (const auto& f : frames) {
        Word16 lsf[M];
        op.Lsp_get_quant(brenvo::lspcb1, brenvo::lspcb2, static_cast<Word16>(f[1]), static_cast<Word16>(f[2]),
                         static_cast<Word16>(f[3]), brenvo::fg[f[0]], freq_prev, lsf, brenvo::fg_sum[f[0]]);
        const brenvo_test::Lsf expected = model.decode(f[0], f[1], f[2], f[3]);
        EXPECT_TRUE(std::equal(lsf, lsf + M, expected.begin())) << "mode " << f[0] << " code " << f[1];
        for (int k = 0; k < 4; k++)
            EXPECT_TRUE(std::equal(freq_prev[k], freq_prev[k] + M, model.memory[k].begin())) << "row " << k;
    }
    testing::internal::GetCapturedStdout();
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
        // The predictor and memory must be those used to compose, so that the predicted part
        // cancels; the inverse sum then undoes the scaling. Fixed-point rounding leaves the small
        // tolerance.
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
    // The old row 3, 300 + j, drops out. Rows must move from the oldest end, because copying
    // upwards from row 0 would spread it through the whole memory.
    op.Lsp_prev_update(ele, freq_prev);
    for (int j = 0; j < M; j++) {
        EXPECT_EQ(freq_prev[0][j], -j);
        EXPECT_EQ(freq_prev[1][j], j);
        EXPECT_EQ(freq_prev[2][j], 100 + j);
        EXPECT_EQ(freq_prev[3][j], 200 + j);
    }
}

}  // namespace
