/*
 * Checks LP synthesis filtering, its inverse relation to the residual, coefficient weighting and
 * third-sample interpolation, using inputs whose results can be predicted. The synthesis tests
 * mostly share one stable coefficient set, built during static initialization and only read
 * afterwards. Filter memory is passed in by the caller and each test creates its own codec object,
 * so no filter state carries over between tests. Coefficients are scaled so that 4096 stands for
 * 1.0.
 */
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "codec_ops.h"
#include "tab_ld8a.h"

using brenvo::Word16;
using brenvo::Word32;

namespace {

const Word16 kUnitFilter[11] = {4096, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// A stable LP filter: the one built from the encoder's start LSPs.
struct StableFilter {
    Word16 a[11];
    StableFilter() {
        CodecOps op;
        op.Lsp_Az(brenvo::g_en_lsp_old, a);
    }
};
const StableFilter kStable;
const Word16* const kStableFilter = kStable.a;

TEST(SynFilt, ZeroLengthWritesNothingAndUpdateZeroKeepsMemory) {
    CodecOps op;
    Word16 mem[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    Word16 x[40], y[40];
    for (int i = 0; i < 40; i++) x[i] = static_cast<Word16>(100 * i - 2000), y[i] = 777;

    // The outputs hold the marker 777, so even a single write at length 0 would show.
    op.Syn_filt(kStableFilter, x, y, 0, mem, 0);
    for (Word16 v : y) EXPECT_EQ(v, 777);

    const std::array<Word16, 10> before{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    op.Syn_filt(kStableFilter, x, y, 40, mem, 0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), mem));

    // With update 1 the last ten outputs become the memory, oldest first: mem[0] is y[30] and
    // mem[9] is y[39].
    op.Syn_filt(kStableFilter, x, y, 40, mem, 1);
    for (int k = 0; k < 10; k++) EXPECT_EQ(mem[k], y[30 + k]);
}

TEST(SynFilt, UnitFilterInPlaceIsIdentityForEveryInput) {
    CodecOps op;
    std::vector<Word16> x;
    for (int v = -32768; v <= 32767; v += 7) x.push_back(static_cast<Word16>(v));
    x.push_back(-32768);
    x.push_back(32767);
    for (size_t start = 0; start + 40 <= x.size(); start += 40) {
        Word16 buf[40];
        std::copy(&x[start], &x[start] + 40, buf);
        // Taps 1 to 10 are zero, so even extreme memory values must not leak into the output.
        Word16 mem[10] = {-32768, 32767, -1, 1, 0, 5, -5, 100, -100, 12345};
        op.Syn_filt(kUnitFilter, buf, buf, 40, mem, 0);
        ASSERT_TRUE(std::equal(buf, buf + 40, &x[start])) << "block at " << start;
    }
}

TEST(SynFilt, InPlaceWithMemoryInsideTheArrayMatchesSeparateArrays) {
    CodecOps op;
    Word16 num[11];
    op.Weight_Az(kStableFilter, 18022, 10, num);
    Word16 den[11];
    op.Weight_Az(kStableFilter, 22938, 10, den);

    // Impulse response of num/den: numerator followed by zeros, filtered onto itself.
    Word16 h[22] = {0};
    std::copy(num, num + 11, h);
    // The memory is the zero tail h[11..20]. Only outputs 0 to 9 depend on it, and output 11 is
    // the first to land in it. Update must stay 0, or the saved memory would overwrite outputs 11
    // to 20.
    op.Syn_filt(den, h, h, 22, &h[11], 0);

    Word16 x[22] = {0}, y[22], zeros[10] = {0};
    std::copy(num, num + 11, x);
    op.Syn_filt(den, x, y, 22, zeros, 0);
    EXPECT_TRUE(std::equal(h, h + 22, y));
}

TEST(SynFilt, UndoesResidu) {
    CodecOps op;
    Word16 speech[10 + 80];
    for (int i = 0; i < 90; i++) speech[i] = static_cast<Word16>((i * 7919) % 4001 - 2000);
    Word16 res[80], back[80];
    op.Residu(kStableFilter, speech + 10, res, 80);
    Word16 mem[10];
    // Residu also reads the ten samples before speech + 10, so synthesis has to start from the
    // same ten.
    std::copy(speech, speech + 10, mem);
    op.Syn_filt(kStableFilter, res, back, 80, mem, 1);
    // Rounded outputs feed back into the recursion, so the match is close rather than exact.
    for (int i = 0; i < 80; i++) EXPECT_NEAR(back[i], speech[10 + i], 8) << i;
}

TEST(WeightAz, PowersOfGammaByRepeatedRounding) {
    CodecOps op;
    Word16 a[11], ap[11];
    std::fill(a, a + 11, 4096);
    // 16384 is 0.5, so tap i shrinks by 0.5 to the power i: the last becomes 4096 / 1024 = 4.
    op.Weight_Az(a, 16384, 10, ap);
    const Word16 expected[11] = {4096, 2048, 1024, 512, 256, 128, 64, 32, 16, 8, 4};
    EXPECT_TRUE(std::equal(ap, ap + 11, expected));
}

// An impulse of 10000 placed 50 samples back shows which filter taps, in which
// order, each phase applies.
struct PredCase {
    const char* name;
    Word16 frac;
    int first_tap;  // tap of exc[0]
    int tap_step;   // tap index advance per output sample
    int tap_shift;  // tap of exc[j] for j >= 1 is tap_shift + tap_step * j
};

void PrintTo(const PredCase& c, std::ostream* os) { *os << c.name; }

class PredLt3Impulse : public ::testing::TestWithParam<PredCase> {};

TEST_P(PredLt3Impulse, AppliesTheInterpolationFilterAroundTheDelay) {
    const PredCase c = GetParam();
    CodecOps op;
    Word16 buf[154 + 40] = {0};
    Word16* exc = buf + 154;
    exc[-50] = 10000;
    op.Pred_lt_3(exc, 50, c.frac, 40);
    for (int j = 0; j < 40; j++) {
        // Taps lie a third of a sample apart, so the index is the distance from the impulse in
        // thirds. For ThirdEarlier, sample 0 sits at -1, which the symmetric filter reads as tap
        // 1, and sample 1 at 3 - 1 = 2.
        const int tap = j == 0 ? c.first_tap : c.tap_shift + c.tap_step * j;
        const Word16 expected =
            tap < 31 ? op.round(op.L_mult(10000, brenvo::inter_3l[tap])) : static_cast<Word16>(0);
        EXPECT_EQ(exc[j], expected) << "frac " << c.frac << " j " << j;
    }
}

INSTANTIATE_TEST_SUITE_P(Phases, PredLt3Impulse,
                         ::testing::Values(PredCase{"OnTheSample", 0, 0, 3, 0},    // taps 0, 3, 6 ...
                                           PredCase{"ThirdLater", -1, 1, 3, 1},    // taps 1, 4, 7 ...
                                           PredCase{"ThirdEarlier", 1, 1, 3, -1}),  // taps 1, 2, 5, 8 ...
                         [](const ::testing::TestParamInfo<PredCase>& p) { return std::string(p.param.name); });

TEST(PredLt3, FractionZeroIsNotAPlainCopy) {
    CodecOps op;
    Word16 buf[154 + 40];
    for (int i = 0; i < 194; i++) buf[i] = static_cast<Word16>(i % 2 ? 3000 : -3000);
    Word16* exc = buf + 154;
    op.Pred_lt_3(exc, 60, 0, 40);
    // A copy would give exc[-60] = -3000; the alternating neighbours pull the interpolated value
    // away from it.
    EXPECT_NE(exc[0], exc[-60]);
}

}  // namespace
