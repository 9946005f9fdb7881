// Tables and initial-value arrays whose values are printed in full.
#include <gtest/gtest.h>

#include <vector>

#include "tab_ld8a.h"

namespace brenvo {
namespace {

// N is deduced from the array, so a table that gains or loses an entry yields a vector of another
// length and fails the comparison, even if the shared entries agree.
template <int N>
std::vector<int> values(const Word16 (&a)[N]) {
  return std::vector<int>(a, a + N);
}

// The widths in bitsno add up to 80, the sum the catalogue test expects as well.
TEST(PrintedValues, ParameterWidthsAndFilters) {
  EXPECT_EQ(values(bitsno), (std::vector<int>{8, 10, 8, 1, 13, 4, 7, 5, 13, 4, 7}));
  EXPECT_EQ(values(b140), (std::vector<int>{1899, -3798, 1899}));
  EXPECT_EQ(values(a140), (std::vector<int>{4096, 7807, -3733}));
  EXPECT_EQ(values(b100), (std::vector<int>{7699, -15398, 7699}));
  EXPECT_EQ(values(a100), (std::vector<int>{8192, 15836, -7667}));
}

// The encoder and decoder arrays are compared with one shared list, so changing just one of them
// fails here.
TEST(PrintedValues, InitialValueArrays) {
  const std::vector<int> lsp{30000, 26000, 21000, 15000, 8000, 0, -8000, -15000, -21000, -26000};
  const std::vector<int> freq{2339, 4679, 7018, 9358, 11698, 14037, 16377, 18717, 21056, 23396};
  EXPECT_EQ(values(g_en_lsp_old), lsp);
  EXPECT_EQ(values(g_de_lsp_old), lsp);
  EXPECT_EQ(values(g_en_old_A), (std::vector<int>{4096, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(values(g_de_freq_prev_reset), freq);
  EXPECT_EQ(values(freq_prev_reset), freq);
}

}  // namespace
}  // namespace brenvo
