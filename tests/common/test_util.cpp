// Vector utilities, the random generator, and the per-object state of the
// flags and the seed.
#include <gtest/gtest.h>

#include <array>

#include "op_sweep.h"

namespace {

using brenvo::Word16;
using opsweep::Ops;

TEST(Util, SetZeroAndCopyWriteNothingForNonPositiveLengths) {
    for (Word16 n : {Word16{0}, Word16{-1}, Word16{-32768}}) {
        Ops o;
        std::array<Word16, 4> x = {1, 2, 3, 4};
        const std::array<Word16, 4> src = {5, 6, 7, 8};
        o.Set_zero(x.data(), n);
        o.Copy(src.data(), x.data(), n);
        EXPECT_EQ(x, (std::array<Word16, 4>{1, 2, 3, 4})) << n;
    }
}

TEST(Util, SetZeroAndCopyTouchExactlyNElements) {
    Ops o;
    std::array<Word16, 6> x = {9, 9, 9, 9, 9, 9};
    o.Set_zero(x.data() + 1, 3);
    EXPECT_EQ(x, (std::array<Word16, 6>{9, 0, 0, 0, 9, 9}));
    const std::array<Word16, 3> src = {-32768, 1, 32767};
    o.Copy(src.data(), x.data() + 2, 3);  // source first
    EXPECT_EQ(x, (std::array<Word16, 6>{9, 0, -32768, 1, 32767, 9}));
}

TEST(Util, CopyRunsInAscendingOrder) {
    Ops o;
    // Sliding a history down onto itself (source above destination) is exact.
    std::array<Word16, 6> h = {1, 2, 3, 4, 5, 6};
    o.Copy(h.data() + 2, h.data(), 4);
    EXPECT_EQ(h, (std::array<Word16, 6>{3, 4, 5, 6, 5, 6}));
    // With the source below, element by element upwards repeats the first value.
    std::array<Word16, 6> u = {1, 2, 3, 4, 5, 6};
    o.Copy(u.data(), u.data() + 1, 5);
    EXPECT_EQ(u, (std::array<Word16, 6>{1, 1, 1, 1, 1, 1}));
}

TEST(Util, RandomSequenceFromTheInitialSeed) {
    Ops o;
    o.overflow_flag = 1;
    o.carry_flag = 1;
    EXPECT_EQ(o.Random(), 3242);
    EXPECT_EQ(o.Random(), 23867);
    EXPECT_EQ(o.Random(), -11048);
    EXPECT_EQ(o.overflow_flag, 1);  // nothing in it saturates
    EXPECT_EQ(o.carry_flag, 1);

    // Every later value is seed * 31821 + 13849 reduced to 16 bits.
    opmodel::Model m;
    for (int i = 0; i < 70000; ++i) {
        const opmodel::i64 next = m.extract_l(o.seed * 31821 + 13849);
        ASSERT_EQ(o.Random(), next) << "draw " << i + 4;
    }
}

TEST(Util, FlagsAndSeedBelongToTheirObject) {
    Ops a, b;
    EXPECT_EQ(a.overflow_flag, 0);
    EXPECT_EQ(a.carry_flag, 0);
    EXPECT_EQ(a.seed, 21845);

    a.add(32767, 1);
    EXPECT_EQ(a.overflow_flag, 1);
    EXPECT_EQ(b.overflow_flag, 0);
    b.overflow_flag = 1;
    b.add(1, 1);  // clears b's flag only
    EXPECT_EQ(b.overflow_flag, 0);
    EXPECT_EQ(a.overflow_flag, 1);

    a.L_sub_c(5, 3);  // no borrow: carry 1
    EXPECT_EQ(a.carry_flag, 1);
    EXPECT_EQ(b.carry_flag, 0);

    EXPECT_EQ(a.Random(), 3242);
    EXPECT_EQ(a.Random(), 23867);
    EXPECT_EQ(b.Random(), 3242);  // b's sequence starts afresh
    EXPECT_EQ(a.Random(), -11048);
    EXPECT_EQ(b.Random(), 23867);
}

}  // namespace
