// Input high-pass filter: step response, state handling, saturation.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "G729AEncoder.h"

using namespace brenvo;

namespace {

// A comparable copy of the filter memory, so that a test can take a snapshot before a call and
// check afterwards that nothing moved.
struct FilterState {
    Word16 y2_hi, y2_lo, y1_hi, y1_lo, x0, x1;
    bool operator==(const FilterState& o) const {
        return y2_hi == o.y2_hi && y2_lo == o.y2_lo && y1_hi == o.y1_hi && y1_lo == o.y1_lo &&
               x0 == o.x0 && x1 == o.x1;
    }
};

FilterState state_of(const G729AEncoder& e) {
    const HighPassMemory& m = e.pre_mem;
    // The values are matched by position, so this order has to follow the member order of
    // FilterState.
    return {m.y2_hi, m.y2_lo, m.y1_hi, m.y1_lo, m.x0, m.x1};
}

}  // namespace

TEST(PreProcess, StepResponseOfFreshFilter) {
    G729AEncoder enc;
    std::vector<Word16> x(200, 1000);
    // Filters in place: x holds the input before the call and the output after it.
    enc.Pre_Process(x.data(), static_cast<Word16>(x.size()));

    const std::vector<Word16> head(x.begin(), x.begin() + 5);
    EXPECT_EQ(head, (std::vector<Word16>{464, 420, 378, 338, 299}));

    // Undershoot to about -117 near sample 30, then settled within +-1.
    const auto low = std::min_element(x.begin(), x.begin() + 60);
    EXPECT_NEAR(*low, -117, 2);
    EXPECT_NEAR(low - x.begin(), 30, 4);
    // A high-pass filter removes a constant, so the response to the step must die away to about
    // zero.
    for (size_t i = 115; i < x.size(); i++) EXPECT_LE(std::abs(x[i]), 1) << "sample " << i;
}

TEST(PreProcess, StateRunsOnAcrossCalls) {
    G729AEncoder whole, split;
    std::vector<Word16> a(160), b;
    // Gives a repeatable, strongly varying input between -10000 and 9999.
    for (size_t i = 0; i < a.size(); i++) a[i] = static_cast<Word16>((i * 7919) % 20000 - 10000);
    b = a;
    whole.Pre_Process(a.data(), 160);
    split.Pre_Process(b.data(), 80);
    // Matches the single call only if the past inputs and outputs survive from the first half.
    // Restarting from zero would produce a new step response at sample 80.
    split.Pre_Process(b.data() + 80, 80);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(state_of(whole) == state_of(split));
}

TEST(PreProcess, ZeroInputAndEmptyCallsLeaveStateAlone) {
    G729AEncoder enc;
    std::vector<Word16> zeros(80, 0);
    enc.Pre_Process(zeros.data(), 80);
    EXPECT_EQ(zeros, std::vector<Word16>(80, 0));
    EXPECT_TRUE(state_of(enc) == (FilterState{0, 0, 0, 0, 0, 0}));

    std::vector<Word16> some(80, 1234);
    // Moves the memory away from zero first; otherwise an empty call that cleared it would go
    // unnoticed.
    enc.Pre_Process(some.data(), 80);
    const FilterState before = state_of(enc);
    Word16 probe[1] = {555};
    enc.Pre_Process(probe, 0);
    // A negative count must behave like zero: no sample touched and no state changed.
    enc.Pre_Process(probe, -5);
    EXPECT_EQ(probe[0], 555);
    EXPECT_TRUE(state_of(enc) == before);

    enc.Init_Pre_Process();
    EXPECT_TRUE(state_of(enc) == (FilterState{0, 0, 0, 0, 0, 0}));
}

// Full-scale Nyquist input: the 32-bit sums saturate; a wrapping sum would
// flip the sign of the output.
TEST(PreProcess, FullScaleInputSaturatesInsteadOfWrapping) {
    G729AEncoder enc;
    std::vector<Word16> x(400);
    // Alternating extremes make the differences between neighbouring inputs as large as they can
    // be, which drives the sums to their limit.
    for (size_t i = 0; i < x.size(); i++) x[i] = (i % 2 == 0) ? MAX_16 : MIN_16;
    enc.Pre_Process(x.data(), static_cast<Word16>(x.size()));
    for (size_t i = 0; i < x.size(); i++) {
        // The output must keep the input's alternating sign, with a margin of 8000 so that values
        // near zero fail as well.
        if (i % 2 == 0) {
            EXPECT_GT(x[i], 8000) << "sample " << i;
        } else {
            EXPECT_LT(x[i], -8000) << "sample " << i;
        }
    }
}
