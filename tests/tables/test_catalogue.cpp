// Every table against its catalogue figures: entry count, first entry, last
// entry and sum of all entries.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tab_ld8a.h"
#include "table_view.h"

namespace {

using brenvo_test::TableView;
using brenvo_test::view;

// One row pairs a live table with figures typed in by hand. The view holds only a pointer and the
// entry count taken from the array's own type, so count here is an independent check on it.
struct Figures {
  const char* name;
  TableView table;
  size_t count;
  int64_t first, last, sum;
};

// Tables of more than one dimension are listed flat, so fg[2][4][10] counts 80 entries and its
// last figure is the entry with the highest index in every dimension. Some sums can be checked by
// eye: map1 permutes 0..7 and gives 28, map2 permutes 0..15 and gives 120, and grid is odd about
// its middle and gives 0.
const Figures kCatalogue[] = {
    {"hamwindow", view(brenvo::hamwindow), 240, 2621, 971, 4376882},
    {"lag_h", view(brenvo::lag_h), 10, 32728, 29321, 314132},
    {"lag_l", view(brenvo::lag_l), 10, 11904, 14784, 204992},
    {"table", view(brenvo::table), 65, 32767, -32768, -1},
    {"slope", view(brenvo::slope), 64, -26887, -26887, -151182},
    {"table2", view(brenvo::table2), 64, 32767, -32729, 32767},
    {"slope_cos", view(brenvo::slope_cos), 64, -632, -632, -1048574},
    {"slope_acos", view(brenvo::slope_acos), 64, -26887, -26887, -151182},
    {"lspcb1", view(brenvo::lspcb1), 1280, 1486, 19929, 14284229},
    {"lspcb2", view(brenvo::lspcb2), 320, -435, 934, 25036},
    {"fg", view(brenvo::fg), 80, 8421, 2601, 406125},
    {"fg_sum", view(brenvo::fg_sum), 20, 7798, 15708, 249188},
    {"fg_sum_inv", view(brenvo::fg_sum_inv), 20, 17210, 8544, 241689},
    {"grid", view(brenvo::grid), 51, 32760, -32760, 0},
    {"inter_3l", view(brenvo::inter_3l), 31, 29443, 0, 63865},
    {"pred", view(brenvo::pred), 4, 5571, 1556, 14663},
    {"gbk1", view(brenvo::gbk1), 16, 1, 27162, 87162},
    {"gbk2", view(brenvo::gbk2), 32, 826, 5935, 229081},
    {"map1", view(brenvo::map1), 8, 5, 2, 28},
    {"map2", view(brenvo::map2), 16, 4, 5, 120},
    {"imap1", view(brenvo::imap1), 8, 5, 3, 28},
    {"imap2", view(brenvo::imap2), 16, 2, 8, 120},
    {"coef", view(brenvo::coef), 4, 31881, 27816, 117661},
    {"L_coef", view(brenvo::L_coef), 4, 2089405952, 1822990272, 7711163744},
    {"thr1", view(brenvo::thr1), 4, 10808, 32567, 75527},
    {"thr2", view(brenvo::thr2), 8, 14087, 30542, 179042},
    {"b100", view(brenvo::b100), 3, 7699, 7699, 0},
    {"a100", view(brenvo::a100), 3, 8192, -7667, 16361},
    {"b140", view(brenvo::b140), 3, 1899, 1899, 0},
    {"a140", view(brenvo::a140), 3, 4096, -3733, 8170},
    {"bitsno", view(brenvo::bitsno), 11, 8, 7, 80},
    {"tabpow", view(brenvo::tabpow), 33, 16384, 32767, 780991},
    {"tablog", view(brenvo::tablog), 33, 0, 32767, 600680},
    {"tabsqr", view(brenvo::tabsqr), 49, 32767, 16384, 1073225},
    {"tab_zone", view(brenvo::tab_zone), 153, 0, 3, 219},
};

// Name the case in test output instead of dumping its bytes.
void PrintTo(const Figures& f, std::ostream* os) { *os << f.name; }

class Catalogue : public ::testing::TestWithParam<Figures> {};

TEST_P(Catalogue, FirstLastAndSum) {
  const Figures& f = GetParam();
  // This must stop the test on a mismatch, because the checks below index up to count - 1 and
  // would read past a shorter table.
  ASSERT_EQ(f.table.count, f.count);
  EXPECT_EQ(f.table[0], f.first);
  EXPECT_EQ(f.table[f.count - 1], f.last);
  // 64 bits are needed: the four L_coef entries add up to 7711163744, beyond the 32-bit range.
  int64_t sum = 0;
  for (size_t i = 0; i < f.count; ++i) sum += f.table[i];
  EXPECT_EQ(sum, f.sum);
}

INSTANTIATE_TEST_SUITE_P(Tables, Catalogue, ::testing::ValuesIn(kCatalogue),
                         [](const ::testing::TestParamInfo<Figures>& param_info) {
                           // The name becomes part of the test's own, as in
                           // Tables/Catalogue.FirstLastAndSum/lag_h. GoogleTest accepts only
                           // letters, digits and underscores here, and each name must be unique.
                           return std::string(param_info.param.name);
                         });

}  // namespace
