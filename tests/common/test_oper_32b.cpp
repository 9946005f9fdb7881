// Split-form operators: a sweep against the model built from the basic
// operators, the stated examples, and L_Extract's direct form against its
// operator sequence.
#include <gtest/gtest.h>

#include "op_sweep.h"

namespace {

using opmodel::i64;
using opsweep::Arg;
using opsweep::codec_side;
using opsweep::model_side;
using opsweep::Ops;
using opsweep::SweepCase;
using brenvo::Word16;

constexpr long kRandomTuples = 100000;

// Both halves in one value: hi * 65536 + (lo + 32768), unique for 16-bit halves.
i64 pack(i64 hi, i64 lo) { return hi * 65536 + (lo + 32768); }

i64 extract_codec(Ops& o, i64 L) {
    Word16 hi = 0, lo = 0;
    o.L_Extract(static_cast<brenvo::Word32>(L), &hi, &lo);
    return pack(hi, lo);
}

// Div_32 needs den_hi >= 16383, den_lo in 0..32767 and 0 < num < denominator.
bool div_32_domain(i64* a) {
    const i64 den_hi = 16383 + (a[1] < 0 ? -a[1] : a[1]) % 16385;
    const i64 den_lo = a[2];
    const i64 den = den_hi * 65536 + den_lo * 2;
    a[0] = 1 + (a[0] < 0 ? -a[0] : a[0]) % (den - 1);
    a[1] = den_hi;
    return true;
}

std::vector<SweepCase> split_ops() {
    return {
        {"L_Extract", {Arg::W32}, codec_side<1>(extract_codec),
         model_side<1>([](auto& m, i64 L) {
             i64 hi, lo;
             m.L_Extract(L, hi, lo);
             return pack(hi, lo);
         }),
         {}},
        // The direct form against the operator sequence on a codec object.
        {"L_Extract_sequence", {Arg::W32}, codec_side<1>(extract_codec),
         codec_side<1>([](Ops& o, i64 L) {
             const Word16 hi = o.extract_h(static_cast<brenvo::Word32>(L));
             const Word16 lo = o.extract_l(o.L_msu(o.L_shr(static_cast<brenvo::Word32>(L), 1), hi, 16384));
             return pack(hi, lo);
         }),
         {}},
        BRENVO_SWEEP_OP(L_Comp, Arg::W16, Arg::W16),
        BRENVO_SWEEP_OP(Mpy_32, Arg::W16, Arg::Lo, Arg::W16, Arg::Lo),
        BRENVO_SWEEP_OP(Mpy_32_16, Arg::W16, Arg::Lo, Arg::W16),
        {"Div_32", {Arg::W32, Arg::W16, Arg::Lo},
         codec_side<3>([](Ops& o, i64 num, i64 hi, i64 lo) { return o.Div_32(num, hi, lo); }),
         model_side<3>([](auto& m, i64 num, i64 hi, i64 lo) { return m.Div_32(num, hi, lo); }),
         div_32_domain},
    };
}

class SplitOpSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(SplitOpSweep, MatchesModel) {
    opsweep::run_sweep(GetParam(), kRandomTuples, 0x5eed0002);
}

INSTANTIATE_TEST_SUITE_P(Operators, SplitOpSweep, ::testing::ValuesIn(split_ops()),
                         [](const ::testing::TestParamInfo<SweepCase>& p) {
                             return p.param.name;
                         });

TEST(SplitOpExamples, ExtractAndCompose) {
    const struct {
        i64 L, hi, lo;
    } cases[] = {
        {305419896, 4660, 11068},
        {-1, -1, 32767},
        {opmodel::kMin32, -32768, 0},
        {opmodel::kMax32, 32767, 32767},
        {1, 0, 0},  // the lowest bit is dropped
    };
    for (const auto& c : cases) {
        for (i64 ov : {0, 1}) {
            Ops o;
            o.overflow_flag = static_cast<brenvo::Word32>(ov);
            Word16 hi = 0, lo = 0;
            o.L_Extract(static_cast<brenvo::Word32>(c.L), &hi, &lo);
            EXPECT_EQ(hi, c.hi) << c.L;
            EXPECT_EQ(lo, c.lo) << c.L;
            EXPECT_EQ(o.overflow_flag, ov) << c.L;
            EXPECT_EQ(o.L_Comp(hi, lo), c.L & ~i64{1}) << c.L;
        }
    }
}

TEST(SplitOpExamples, ProductsAndQuotient) {
    opsweep::check_examples({
        BRENVO_EXAMPLE(0, Mpy_32(16384, 0, 16384, 0), 536870912, 0),
        // The mult steps write the flag: an earlier overflow is cleared...
        BRENVO_EXAMPLE(1, Mpy_32(16384, 0, 16384, 0), 536870912, 0),
        // ...and so is the one the first product reports.
        BRENVO_EXAMPLE(0, Mpy_32(-32768, 0, -32768, 0), opmodel::kMax32, 0),
        BRENVO_EXAMPLE(1, Mpy_32_16(16384, 0, 16384), 536870912, 0),
        BRENVO_EXAMPLE(0, Mpy_32_16(-32768, 0, -32768), opmodel::kMax32, 0),
        BRENVO_EXAMPLE(0, L_Comp(4660, 11068), 305419896, 0),
        BRENVO_EXAMPLE(0, L_Comp(32767, 32767), opmodel::kMax32 - 1, 0),
        BRENVO_EXAMPLE(0, L_Comp(-32768, 0), opmodel::kMin32, 0),
        BRENVO_EXAMPLE(1, Div_32(536870912, 16384, 0), 1073741816, 0),
    });
}

}  // namespace
