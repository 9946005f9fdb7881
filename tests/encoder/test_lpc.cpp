// LP analysis: autocorrelation with its overflow guard, lag window, Levinson
// with its stability fallback.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "G729AEncoder.h"
#include "tab_ld8a.h"

using namespace brenvo;

namespace {

struct Autocorrelation {
    Word16 r_h[MP1];
    Word16 r_l[MP1];
};

Autocorrelation autocorr_of(G729AEncoder& enc, const std::vector<Word16>& window) {
    Autocorrelation r{};
    enc.Autocorr(window.data(), r.r_h, r.r_l);
    return r;
}

}  // namespace

TEST(Autocorr, ZeroWindowGivesUnitEnergyAndZeroLags) {
    G729AEncoder enc;
    const Autocorrelation r = autocorr_of(enc, std::vector<Word16>(L_WINDOW, 0));
    EXPECT_EQ(r.r_h[0], 16384);
    EXPECT_EQ(r.r_l[0], 0);
    for (int k = 1; k <= M; k++) {
        EXPECT_EQ(r.r_h[k], 0) << k;
        EXPECT_EQ(r.r_l[k], 0) << k;
    }
}

// A full-scale window overflows twice: the windowed samples end up divided by
// 16 and r[0] = 1 + 2*sum(y^2) needs one normalising shift.
TEST(Autocorr, FullScaleWindowIsRescaledTwice) {
    for (Word16 v : {MAX_16, MIN_16}) {
        G729AEncoder enc;
        const Autocorrelation r = autocorr_of(enc, std::vector<Word16>(L_WINDOW, v));

        int64_t sum0 = 1, sum1 = 0;
        std::array<int32_t, L_WINDOW> y{};
        for (int i = 0; i < L_WINDOW; i++) {
            const int32_t w = (static_cast<int32_t>(v) * hamwindow[i] + 16384) >> 15;
            y[i] = w >> 4;  // two passes of >> 2 (arithmetic)
        }
        for (int i = 0; i < L_WINDOW; i++) sum0 += 2LL * y[i] * y[i];
        for (int i = 0; i + 1 < L_WINDOW; i++) sum1 += 2LL * y[i] * y[i + 1];
        ASSERT_GE(sum0, INT64_C(1) << 29);  // so the normalising shift is exactly 1
        ASSERT_LT(sum0, INT64_C(1) << 30);
        const int64_t n0 = sum0 * 2, n1 = sum1 * 2;
        EXPECT_EQ(r.r_h[0], static_cast<Word16>(n0 >> 16));
        EXPECT_EQ(r.r_l[0], static_cast<Word16>((n0 >> 1) & 0x7fff));
        EXPECT_EQ(r.r_h[1], static_cast<Word16>(n1 >> 16));
        EXPECT_EQ(r.r_l[1], static_cast<Word16>((n1 >> 1) & 0x7fff));
    }
}

TEST(LagWindow, ScalesLagsAndLeavesEnergyAlone) {
    G729AEncoder enc;
    Autocorrelation r{};
    r.r_h[0] = 20000;
    r.r_l[0] = 123;
    for (int k = 1; k <= M; k++) {
        r.r_h[k] = 16384;  // 0.5
        r.r_l[k] = 0;
    }
    enc.Lag_window(M, r.r_h, r.r_l);
    EXPECT_EQ(r.r_h[0], 20000);
    EXPECT_EQ(r.r_l[0], 123);
    for (int k = 1; k <= M; k++) {
        // 0.5 times the lag coefficient: its upper half halved, within one unit.
        EXPECT_NEAR(r.r_h[k], lag_h[k - 1] / 2, 1) << k;
    }
    for (int k = 2; k <= M; k++) EXPECT_LT(r.r_h[k], r.r_h[k - 1]) << k;
}

TEST(Levinson, FlatSpectrumGivesUnitFilterAndIsRemembered) {
    G729AEncoder enc;
    std::fill(enc.old_A + 1, enc.old_A + MP1, static_cast<Word16>(77));
    const Autocorrelation r = autocorr_of(enc, std::vector<Word16>(L_WINDOW, 0));
    Word16 A[MP1], rc[M];
    enc.Levinson(r.r_h, r.r_l, A, rc);
    const std::vector<Word16> unit = {4096, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<Word16>(A, A + MP1), unit);
    EXPECT_EQ(std::vector<Word16>(rc, rc + M), std::vector<Word16>(M, 0));
    EXPECT_EQ(std::vector<Word16>(enc.old_A, enc.old_A + MP1), unit);
}

// First order: r[1]/r[0] = 0.5 gives k1 = -0.5 and a[1] = -0.5 (Q12 -2048).
TEST(Levinson, FirstOrderPredictor) {
    G729AEncoder enc;
    Word16 r_h[MP1] = {16384, 8192, 4096, 2048, 1024, 512, 256, 128, 64, 32, 16};
    Word16 r_l[MP1] = {};
    Word16 A[MP1], rc[M];
    enc.Levinson(r_h, r_l, A, rc);
    EXPECT_EQ(A[0], 4096);
    EXPECT_NEAR(A[1], -2048, 1);
    for (int i = 2; i <= M; i++) EXPECT_NEAR(A[i], 0, 1) << i;
    EXPECT_NEAR(rc[0], -16384, 2);
    EXPECT_EQ(enc.old_rc[0], rc[0]);
    EXPECT_EQ(enc.old_rc[1], rc[1]);
}

// r[2] = -r[0] (almost) makes k2 about 0.9998: unstable, so the last stable
// filter comes back whole and the memories stay as they were.
TEST(Levinson, UnstableRecursionFallsBackToLastStableFilter) {
    G729AEncoder enc;
    const Word16 remembered[MP1] = {4096, -100, 200, -300, 400, -500, 600, -700, 800, -900, 1000};
    std::copy(remembered, remembered + MP1, enc.old_A);
    enc.old_rc[0] = -1234;
    enc.old_rc[1] = 5678;

    Word16 r_h[MP1] = {16384, 0, -16380, 0, 0, 0, 0, 0, 0, 0, 0};
    Word16 r_l[MP1] = {};
    Word16 A[MP1];
    Word16 rc[M];
    std::fill(rc, rc + M, static_cast<Word16>(999));
    enc.Levinson(r_h, r_l, A, rc);

    EXPECT_EQ(std::vector<Word16>(A, A + MP1), std::vector<Word16>(remembered, remembered + MP1));
    EXPECT_EQ(rc[0], -1234);
    EXPECT_EQ(rc[1], 5678);
    EXPECT_EQ(rc[2], 999);  // never reached
    EXPECT_EQ(std::vector<Word16>(enc.old_A, enc.old_A + MP1),
              std::vector<Word16>(remembered, remembered + MP1));
    EXPECT_EQ(enc.old_rc[0], -1234);
    EXPECT_EQ(enc.old_rc[1], 5678);
}
