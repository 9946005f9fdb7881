// Inverse square root, logarithm and power of two: the stated examples, and
// a sweep against the step sequences run on the model's operators (values
// and flags; the sub/add steps write overflow_flag).
#include <gtest/gtest.h>

#include "op_sweep.h"
#include "tab_ld8a.h"

namespace {

using brenvo::Word16;
using opmodel::i64;
using opsweep::Arg;
using opsweep::codec_side;
using opsweep::model_side;
using opsweep::ModelObj;
using opsweep::Ops;
using opsweep::SweepCase;

constexpr long kRandomTuples = 100000;

// Examples here need the model type that adds the three composite functions; the default ModelObj
// has just the basic operators.
#define EX(...) BRENVO_EXAMPLE_WITH(MathModel, __VA_ARGS__)

// Both parts in one value: int_part * 65536 + (frac_part + 32768).
i64 pack(i64 int_part, i64 frac_part) { return int_part * 65536 + (frac_part + 32768); }

// The functions' steps on the model's operators.
struct MathModel : ModelObj {
    // Table index from bits 25..31 of a normalised x; a = bits 10..24.
    i64 table_position(i64 x, i64& a) {
        x = L_shr(x, 9);
        const i64 i = extract_h(x);
        x = L_shr(x, 1);
        // The mask removes the lowest index bit, which the shift by one has moved into bit 15.
        a = extract_l(x) & 0x7fff;
        return i;
    }

    // tab[i] - (tab[i] - tab[i+1]) * a, with the result in the upper half.
    i64 interpolate(const brenvo::Word16* tab, i64 i, i64 a) {
        // Reads tab[i + 1], so the table needs an entry after the highest index used. L_msu
        // doubles the product, which turns the 15-bit fraction a into the scale of the upper half.
        const i64 y = L_deposit_h(tab[i]);
        const i64 t = sub(tab[i], tab[i + 1]);
        return L_msu(y, t, a);
    }

    i64 Inv_sqrt(i64 x) {
        // Returning before any operator runs is what keeps overflow_flag as the caller left it.
        if (x <= 0) return 1073741823;
        i64 e = norm_l(x);
        x = L_shl(x, e);
        e = sub(30, e);
        // The exponent must be even to be halved exactly, and the parity adjustment is made on x.
        // For x = 4, norm_l is 28 and e is 2, so x is halved to 2^29 and e becomes 2; the index is
        // 16 - 16 = 0 and the first table entry is shifted right by 2.
        if (e % 2 == 0) x = L_shr(x, 1);
        e = add(shr(e, 1), 1);
        i64 a;
        i64 i = table_position(x, a);
        i = sub(i, 16);
        return L_shr(interpolate(brenvo::tabsqr, i, a), e);
    }

    // Returns both parts packed.
    i64 Log2(i64 x) {
        if (x <= 0) return pack(0, 0);
        const i64 e = norm_l(x);
        x = L_shl(x, e);
        // The position of the leading bit is the integer part: x = 3 has norm_l 29 and gives 1.
        // Normalised x has index 32..63, hence the later subtraction of 32; here it is 48, table
        // entry 16 with a = 0.
        const i64 int_part = sub(30, e);
        i64 a;
        i64 i = table_position(x, a);
        i = sub(i, 32);
        return pack(int_part, extract_h(interpolate(brenvo::tablog, i, a)));
    }

    i64 Pow2(i64 int_part, i64 frac_part) {
        // Multiplying by 64 in effect puts the top 5 bits of frac_part in the upper half as the
        // index and leaves the other 10 for interpolation: 16384 gives i = 16 and a = 0.
        i64 x = L_mult(frac_part, 32);
        const i64 i = extract_h(x);
        x = L_shr(x, 1);
        const i64 a = extract_l(x) & 0x7fff;
        x = interpolate(brenvo::tabpow, i, a);
        // An int_part above 30 makes the count negative, which shifts left and saturates; one
        // below -1 makes it exceed 31, which yields 0.
        return L_shr_r(x, sub(30, int_part));
    }
};

i64 codec_log2(Ops& o, i64 x) {
    // Zero is a valid answer for both parts, so starting from -1 exposes an output that Log2
    // failed to write.
    Word16 int_part = -1, frac_part = -1;
    o.Log2(static_cast<brenvo::Word32>(x), &int_part, &frac_part);
    return pack(int_part, frac_part);
}

std::vector<SweepCase> math_functions() {
    // Pow2 takes its fraction from Lo because only 0..32767 keeps the table index within 0..31;
    // the exponent may be any 16-bit value.
    return {
        {"Inv_sqrt", {Arg::W32},
         codec_side<1>([](Ops& o, i64 x) { return o.Inv_sqrt(static_cast<brenvo::Word32>(x)); }),
         model_side<1, MathModel>([](MathModel& m, i64 x) { return m.Inv_sqrt(x); }), {}},
        {"Log2", {Arg::W32}, codec_side<1>(codec_log2),
         model_side<1, MathModel>([](MathModel& m, i64 x) { return m.Log2(x); }), {}},
        {"Pow2", {Arg::W16, Arg::Lo},
         codec_side<2>([](Ops& o, i64 e, i64 f) {
             return o.Pow2(static_cast<Word16>(e), static_cast<Word16>(f));
         }),
         model_side<2, MathModel>([](MathModel& m, i64 e, i64 f) { return m.Pow2(e, f); }), {}},
    };
}

class MathFunctionSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(MathFunctionSweep, MatchesStepSequence) {
    // None of these cases has a domain, so no tuple is skipped and the returned count needs no
    // check.
    opsweep::run_sweep(GetParam(), kRandomTuples, 0x5eed0003);
}

INSTANTIATE_TEST_SUITE_P(Functions, MathFunctionSweep, ::testing::ValuesIn(math_functions()),
                         [](const ::testing::TestParamInfo<SweepCase>& p) {
                             return p.param.name;
                         });

TEST(MathFunctionExamples, InverseSquareRoot) {
    opsweep::check_examples({
        EX(1, Inv_sqrt(1), 1073709056, 0),
        EX(0, Inv_sqrt(4), 536854528, 0),
        EX(0, Inv_sqrt(1073741824), 32767, 0),
        EX(0, Inv_sqrt(2147483647), 23170, 0),
        // Non-positive input: the fixed answer, flags untouched.
        EX(1, Inv_sqrt(0), 1073741823, 1),
        EX(0, Inv_sqrt(-1), 1073741823, 0),
        EX(1, Inv_sqrt(-2147483647 - 1), 1073741823, 1),
    });
}

TEST(MathFunctionExamples, Logarithm) {
    const struct {
        i64 x, int_part, frac_part, ov_in, ov_out;
    } cases[] = {
        {1, 0, 0, 1, 0},
        {3, 1, 19167, 0, 0},
        {1024, 10, 0, 0, 0},
        {2147483647, 30, 32766, 0, 0},
        {0, 0, 0, 1, 1},
        {-5, 0, 0, 1, 1},
        {opmodel::kMin32, 0, 0, 0, 0},
    };
    // Log2 returns through two pointers and so does not fit the one-call example macro. Fresh
    // objects for each case keep a flag from one input out of the next.
    for (const auto& c : cases) {
        Ops o;
        MathModel m;
        o.overflow_flag = static_cast<brenvo::Word32>(c.ov_in);
        m.ov = c.ov_in;
        EXPECT_EQ(codec_log2(o, c.x), pack(c.int_part, c.frac_part)) << "Log2(" << c.x << ")";
        EXPECT_EQ(o.overflow_flag, c.ov_out) << "Log2(" << c.x << ")";
        EXPECT_EQ(m.Log2(c.x), pack(c.int_part, c.frac_part)) << "model Log2(" << c.x << ")";
        EXPECT_EQ(m.ov, c.ov_out) << "model Log2(" << c.x << ")";
    }
}

// The final right shift rounds: 2^10.99997 is just under 2048 and comes out as 2048.
TEST(MathFunctionExamples, PowerOfTwo) {
    opsweep::check_examples({
        EX(1, Pow2(30, 0), 1073741824, 0),
        EX(0, Pow2(14, 0), 16384, 0),
        EX(0, Pow2(14, 16384), 23170, 0),
        EX(0, Pow2(0, 0), 1, 0),
        EX(0, Pow2(10, 32767), 2048, 0),
        EX(0, Pow2(31, 0), 2147483647, 1),  // shifts left, saturating
    });
}

}  // namespace
