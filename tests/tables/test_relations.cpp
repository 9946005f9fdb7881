// Relations that hold between tables and within them, beyond the catalogue
// figures: copies, inverse permutations, derived columns and the shape of the
// designed filters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tab_ld8a.h"

namespace brenvo {
namespace {

TEST(TableRelations, Table2AndSlopeAcosAreCopies) {
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(table2[i], table[i]) << i;
    EXPECT_EQ(slope_acos[i], slope[i]) << i;
  }
}

template <int N>
void ExpectInverse(const Word16 (&map)[N], const Word16 (&imap)[N]) {
  for (int k = 0; k < N; ++k) {
    ASSERT_GE(map[k], 0) << k;
    ASSERT_LT(map[k], N) << k;
    EXPECT_EQ(imap[map[k]], k) << k;
  }
}

TEST(TableRelations, ImapInvertsMap) {
  ExpectInverse(map1, imap1);
  ExpectInverse(map2, imap2);
}

// fg_sum is 1 - sum of the four fg rows (Q15); fg_sum_inv is its inverse in
// Q12, i.e. 2^27 / fg_sum. Both within 3 units (rounded separately).
TEST(TableRelations, FgSumAndInverseFollowFg) {
  for (int mode = 0; mode < 2; ++mode) {
    for (int j = 0; j < M; ++j) {
      int sum = 0;
      for (int k = 0; k < MA_NP; ++k) sum += fg[mode][k][j];
      EXPECT_LE(std::abs(fg_sum[mode][j] - (32768 - sum)), 3) << mode << "," << j;
      EXPECT_LE(std::abs(fg_sum_inv[mode][j] - 134217728 / fg_sum[mode][j]), 3)
          << mode << "," << j;
    }
  }
}

TEST(TableRelations, CoefIsUpperHalfOfLCoef) {
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) EXPECT_EQ(coef[i][j], L_coef[i][j] >> 16) << i << "," << j;
  }
}

// Each threshold sits midway between the two rows that bound its window:
// thr = (a + b) / 2 with a, b in the codebook's Q format, compared doubled.
TEST(TableRelations, ThresholdsSitBetweenBoundingRows) {
  for (int k = 0; k < NCODE1 - NCAN1; ++k)
    EXPECT_LE(std::abs(thr1[k] - (gbk1[k][1] + gbk1[k + NCAN1][1])), 1) << k;
  for (int k = 0; k < NCODE2 - NCAN2; ++k)
    EXPECT_LE(std::abs(thr2[k] - (gbk2[k][0] + gbk2[k + NCAN2][0])), 1) << k;
}

// Pitch gain of a codebook pair is gbk1[i][0] + gbk2[j][0] (Q14).
TEST(TableRelations, PitchGainOfRowPairs) {
  int reach = 0;
  int largest = 0;
  for (int i = 0; i < NCODE1; ++i) {
    for (int j = 0; j < NCODE2; ++j) {
      const int g = gbk1[i][0] + gbk2[j][0];
      if (g >= 16383) ++reach;
      if (g > largest) largest = g;
    }
  }
  EXPECT_EQ(reach, 40);
  EXPECT_NEAR(largest / 16384.0, 1.36, 0.01);
}

// inter_3l against 29443 * sinc(0.3 k) * Hamming(k) with the window reaching
// zero weight at k = 29.5. Fitted that way the largest deviation over all 31
// entries is 0.82 units; any other half-length off by 0.1 gives over 5.
TEST(TableRelations, Inter3lIsWindowedSinc) {
  EXPECT_EQ(inter_3l[10], 0);
  EXPECT_EQ(inter_3l[20], 0);
  EXPECT_EQ(inter_3l[30], 0);
  const double pi = std::acos(-1.0);
  for (int k = 0; k < 31; ++k) {
    const double x = pi * 0.3 * k;
    const double sinc = k == 0 ? 1.0 : std::sin(x) / x;
    const double window = 0.54 + 0.46 * std::cos(pi * k / 29.5);
    EXPECT_NEAR(inter_3l[k], inter_3l[0] * sinc * window, 1.0) << k;
  }
}

// The root search needs a strictly falling grid, odd about entry 25. Inner
// entries are truncated, not rounded: never above |32768 cos| and less than
// one unit below it.
TEST(TableRelations, GridFallsAndIsTruncated) {
  EXPECT_EQ(grid[GRID_POINTS / 2], 0);
  const double pi = std::acos(-1.0);
  for (int k = 0; k <= GRID_POINTS; ++k) {
    EXPECT_EQ(grid[k], -grid[GRID_POINTS - k]) << k;
    if (k > 0) {
      EXPECT_LT(grid[k], grid[k - 1]) << k;
    }
    if (k == 0 || k == GRID_POINTS) continue;
    const double exact = std::fabs(32768.0 * std::cos(k * pi / GRID_POINTS));
    EXPECT_LE(std::abs(grid[k]), exact) << k;
    EXPECT_GT(std::abs(grid[k]) + 1, exact) << k;
  }
}

TEST(TableRelations, HeldEntriesAndSigns) {
  int peak = 0;
  for (Word16 w : hamwindow) peak = w > peak ? w : peak;
  EXPECT_EQ(peak, 32767);
  EXPECT_EQ(table[0], 32767);
  EXPECT_EQ(table[64], -32768);
  EXPECT_EQ(tabsqr[0], 32767);
  EXPECT_EQ(tabpow[32], 32767);
  EXPECT_EQ(tablog[32], 32767);
  for (Word16 s : slope_cos) EXPECT_LT(s, 0);
}

}  // namespace
}  // namespace brenvo
