// LSP quantizer: weights, search tie-breaks, mode decision, and agreement
// with the reconstruction that the decoder performs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "G729AEncoder.h"
#include "lsp_model.h"
#include "tab_ld8a.h"

using namespace brenvo;

namespace {

std::vector<Word16> lsf_q13(const std::vector<double>& lsf) {
    std::vector<Word16> q;
    for (double w : lsf) q.push_back(static_cast<Word16>(std::lround(8192.0 * w)));
    return q;
}

// LSPs of A(z) = 1, as the frame loop computes them for silence.
std::vector<Word16> unit_filter_lsp(G729AEncoder& enc) {
    const Word16 a[MP1] = {4096, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<Word16> lsp(M);
    enc.Az_lsp(a, lsp.data(), enc.lsp_old);
    return lsp;
}

}  // namespace

// Weights against 1 + 10*d^2 (d <= 0) or 1 (d > 0), times 1.2 for entries 4
// and 5, computed in floating point; all normalised by one common shift.
TEST(GetWegt, MatchesTheWeightFormula) {
    const std::vector<std::vector<double>> cases = {
        {0.2856, 0.5712, 0.8568, 1.1424, 1.4280, 1.7136, 1.9992, 2.2848, 2.5704, 2.8560},  // flat
        {0.20, 1.40, 1.50, 1.60, 1.70, 1.80, 1.90, 2.00, 2.10, 3.00},  // wide gaps: some d > 0
        {0.10, 0.12, 0.50, 0.52, 1.20, 1.22, 2.00, 2.02, 2.80, 2.82},  // close pairs
    };
    for (const auto& lsf_rad : cases) {
        const std::vector<Word16> lsf = lsf_q13(lsf_rad);
        G729AEncoder enc;
        std::vector<Word16> w(M);
        enc.Get_wegt(lsf.data(), w.data());

        std::vector<double> expected(M);
        for (int i = 0; i < M; i++) {
            int d;
            if (i == 0) {
                d = lsf[1] - 9221;
            } else if (i == M - 1) {
                d = 15485 - lsf[8];
            } else {
                d = lsf[i + 1] - lsf[i - 1] - 8192;
            }
            const double dr = d / 8192.0;
            expected[i] = d > 0 ? 1.0 : 1.0 + 10.0 * dr * dr;
            if (i == 4 || i == 5) expected[i] *= 1.2;
        }
        const double top = *std::max_element(expected.begin(), expected.end());
        int shift = 0;
        while (top * 2048.0 * (1 << (shift + 1)) < 32768.0) shift++;

        const Word16 wmax = *std::max_element(w.begin(), w.end());
        EXPECT_GE(wmax, 16384);
        for (int i = 0; i < M; i++) {
            EXPECT_EQ(w[i] % (1 << shift), 0) << "entry " << i << " not shifted by " << shift;
            const double q11 = expected[i] * 2048.0;
            EXPECT_NEAR(w[i] / static_cast<double>(1 << shift), q11, std::max(3.0, q11 / 2000.0))
                << "entry " << i;
        }
    }
}

TEST(LspSearch, TiesGoToTheLowestIndexAndSaturatedDistancesNeverWin) {
    G729AEncoder enc;
    const std::vector<Word16> rbuf = {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000};
    const std::vector<Word16> wegt(M, 16384);
    Word16 index = -1;

    static Word16 cb1[NC0][M];
    std::fill(&cb1[0][0], &cb1[0][0] + NC0 * M, static_cast<Word16>(20000));
    std::copy(rbuf.begin(), rbuf.end(), cb1[7]);
    std::copy(rbuf.begin(), rbuf.end(), cb1[3]);
    enc.Lsp_pre_select(rbuf.data(), cb1, &index);
    EXPECT_EQ(index, 3);

    // Second stage against a zero first-stage row: rows 9 and 5 match the
    // lower half, rows 30 and 2 the upper half.
    const std::vector<Word16> zero_row(M, 0);
    Word16 cb2[NC1][M];
    std::fill(&cb2[0][0], &cb2[0][0] + NC1 * M, static_cast<Word16>(-3000));
    for (int k : {9, 5}) std::copy(rbuf.begin(), rbuf.begin() + NC, cb2[k]);
    for (int k : {30, 2}) std::copy(rbuf.begin() + NC, rbuf.end(), cb2[k] + NC);
    enc.Lsp_select_1(rbuf.data(), zero_row.data(), wegt.data(), cb2, &index);
    EXPECT_EQ(index, 5);
    enc.Lsp_select_2(rbuf.data(), zero_row.data(), wegt.data(), cb2, &index);
    EXPECT_EQ(index, 2);

    // Every distance saturates at the start value: index 0 stays.
    const std::vector<Word16> far(M, MAX_16);
    std::fill(&cb1[0][0], &cb1[0][0] + NC0 * M, MIN_16);
    std::fill(cb1[50], cb1[50] + M, static_cast<Word16>(-30000));
    enc.Lsp_pre_select(far.data(), cb1, &index);
    EXPECT_EQ(index, 0);
}

TEST(LspSearch, ModeOneOnlyWhenStrictlyBetter) {
    struct Case {
        Word32 d0, d1;
        Word16 mode;
    };
    const Case cases[] = {{5, 5, 0}, {5, 4, 1}, {4, 5, 0}, {MAX_32, MAX_32, 0}, {0, -1, 1}};
    G729AEncoder enc;
    for (const Case& c : cases) {
        const Word32 d[2] = {c.d0, c.d1};
        Word16 mode = -1;
        enc.Lsp_last_select(d, &mode);
        EXPECT_EQ(mode, c.mode) << c.d0 << " vs " << c.d1;
    }
}

// Silence: the first three frames of a fresh encoder code A(z) = 1 as
// 120/330, 120/233, 120/1002; only the predictor memory changes.
TEST(QuaLsp, UnitFilterOverThreeFrames) {
    G729AEncoder enc;
    const std::vector<Word16> lsp = unit_filter_lsp(enc);
    const Word16 expected[3][2] = {{120, 330}, {120, 233}, {120, 1002}};
    for (const auto& e : expected) {
        Word16 lsp_q[M], ana[2];
        enc.Qua_lsp(lsp.data(), lsp_q, ana);
        EXPECT_EQ(ana[0], e[0]);
        EXPECT_EQ(ana[1], e[1]);
    }
}

// What the indices rebuild, by the independent model (lsp_model.h), is
// exactly the encoder's quantized vector, and the model's memory the encoder's.
TEST(QuaLsp, DecoderReconstructionAgrees) {
    // A slowly moving speech-like spectrum, one vector per frame.
    std::vector<std::vector<double>> frames;
    const double base[M] = {0.25, 0.45, 0.80, 1.10, 1.40, 1.75, 2.10, 2.45, 2.70, 2.95};
    for (int k = 0; k < 12; k++) {
        std::vector<double> f(M);
        for (int i = 0; i < M; i++) f[i] = base[i] + 0.06 * std::sin(0.5 * k + i);
        frames.push_back(f);
    }
    G729AEncoder enc;
    brenvo_test::LspModel model;
    double err_sum = 0.0;
    for (const auto& f : frames) {
        const std::vector<Word16> lsf = lsf_q13(f);
        Word16 lsf_q[M], ana[2];
        enc.Lsp_qua_cs(lsf.data(), lsf_q, ana);
        ASSERT_GE(ana[0], 0);
        ASSERT_LE(ana[0], 255);
        ASSERT_GE(ana[1], 0);
        ASSERT_LE(ana[1], 1023);

        const int mode = ana[0] >> 7;
        const brenvo_test::Lsf expected = model.decode(mode, ana[0] & 127, ana[1] >> 5, ana[1] & 31);
        EXPECT_TRUE(std::equal(lsf_q, lsf_q + M, expected.begin()));
        for (int k = 0; k < MA_NP; k++)
            EXPECT_TRUE(std::equal(enc.freq_prev[k], enc.freq_prev[k] + M, model.memory[k].begin())) << k;
        // The quantized vector stays near the input (rms LSF error in radians).
        double err = 0.0;
        for (int i = 0; i < M; i++) {
            const double d = lsf_q[i] / 8192.0 - f[i];
            err += d * d;
        }
        EXPECT_LT(std::sqrt(err / M), 0.1);
        err_sum += std::sqrt(err / M);
    }
    EXPECT_LT(err_sum / frames.size(), 0.05);
}
