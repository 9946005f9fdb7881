// The basic operators: a sweep against the reference model (values and both
// flags), the stated examples, and the invalid-division stop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "op_sweep.h"

namespace {

using opsweep::Arg;
using opsweep::SweepCase;

// Random tuples per operator, on top of the edge product; each one runs from four flag states.
constexpr long kRandomTuples = 200000;

#define OP BRENVO_SWEEP_OP
#define EX BRENVO_EXAMPLE

using opsweep::check_examples;
constexpr opmodel::i64 kMax32 = opmodel::kMax32;
constexpr opmodel::i64 kMin32 = opmodel::kMin32;

// div_s is only defined for 0 <= num <= den, den > 0: fold any pair into that.
bool div_s_domain(opmodel::i64* a) {
    // Negating -32768 in 64 bits gives 32768, which the cap brings back into 16-bit range. The
    // pair (-32768, 5) becomes (32767, 5) and is swapped to 5 / 32767; only a pair of zeros is
    // rejected.
    opmodel::i64 num = std::min<opmodel::i64>(a[0] < 0 ? -a[0] : a[0], 32767);
    opmodel::i64 den = std::min<opmodel::i64>(a[1] < 0 ? -a[1] : a[1], 32767);
    if (num > den) std::swap(num, den);
    a[0] = num;
    a[1] = den;
    return den > 0;
}

std::vector<SweepCase> basic_ops() {
    // The kinds must follow the operator's parameter order and width, because codec and model
    // receive the values by position. The operator's name becomes both the case name and the
    // called method.
    std::vector<SweepCase> ops = {
        OP(sature, Arg::W32),
        OP(add, Arg::W16, Arg::W16),
        OP(sub, Arg::W16, Arg::W16),
        OP(abs_s, Arg::W16),
        OP(negate, Arg::W16),
        OP(mult, Arg::W16, Arg::W16),
        OP(mult_r, Arg::W16, Arg::W16),
        OP(L_mult, Arg::W16, Arg::W16),
        OP(extract_h, Arg::W32),
        OP(extract_l, Arg::W32),
        OP(round, Arg::W32),
        OP(L_add, Arg::W32, Arg::W32),
        OP(L_sub, Arg::W32, Arg::W32),
        OP(L_mac, Arg::W32, Arg::W16, Arg::W16),
        OP(L_msu, Arg::W32, Arg::W16, Arg::W16),
        OP(mac_r, Arg::W32, Arg::W16, Arg::W16),
        OP(msu_r, Arg::W32, Arg::W16, Arg::W16),
        OP(L_negate, Arg::W32),
        OP(L_abs, Arg::W32),
        OP(L_deposit_h, Arg::W16),
        OP(L_deposit_l, Arg::W16),
        OP(L_shl, Arg::W32, Arg::Shift),
        OP(L_shr, Arg::W32, Arg::Shift),
        OP(L_shr_r, Arg::W32, Arg::Shift),
        OP(shl, Arg::W16, Arg::Shift),
        OP(shr, Arg::W16, Arg::Shift),
        OP(shr_r, Arg::W16, Arg::Shift),
        OP(norm_s, Arg::W16),
        OP(norm_l, Arg::W32),
        OP(div_s, Arg::W16, Arg::W16),
        OP(L_add_c, Arg::W32, Arg::W32),
        OP(L_sub_c, Arg::W32, Arg::W32),
        OP(L_macNs, Arg::W32, Arg::W16, Arg::W16),
        OP(L_msuNs, Arg::W32, Arg::W16, Arg::W16),
        OP(L_sat, Arg::W32),
    };
    // The macro leaves the domain empty, so div_s gets its own afterwards, looked up by name.
    // Without it the sweep would pass invalid pairs, which end the process.
    for (SweepCase& c : ops)
        if (c.name == "div_s") c.domain = div_s_domain;
    return ops;
}

class BasicOpSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(BasicOpSweep, MatchesModel) {
    const long tuples = opsweep::run_sweep(GetParam(), kRandomTuples, 0x5eed0001);
    // Guards against a domain that rejects so many tuples that the comparison passes with little
    // tested.
    EXPECT_GT(tuples, kRandomTuples / 2);
}

INSTANTIATE_TEST_SUITE_P(Operators, BasicOpSweep, ::testing::ValuesIn(basic_ops()),
                         [](const ::testing::TestParamInfo<SweepCase>& p) {
                             // Google Test needs these names to be unique and made of letters,
                             // digits and underscores, which the operator names satisfy.
                             return p.param.name;
                         });

// Starting with overflow_flag at 1 separates operators that rewrite the flag from those that leave
// it. The small negative cases pin the rounding direction: mult(-1, 1) floors -1 / 32768 to -1,
// while mult_r adds 16384 first and gets 0.
TEST(BasicOpExamples, SaturationAndFlagWrites) {
    check_examples({
        EX(0, mult(-1, 1), -1, 0),
        EX(0, mult_r(-1, 1), 0, 0),
        EX(0, L_mult(-32768, -32768), kMax32, 1),
        EX(0, mult(-32768, -32768), 32767, 1),
        EX(1, mult(-32768, 32767), -32767, 0),
        EX(1, add(1, 1), 2, 0),  // add clears an earlier overflow
        EX(1, L_add(1, 1), 2, 1),  // L_add never clears it
        EX(0, add(32767, 1), 32767, 1),
        EX(0, sub(-32768, 1), -32768, 1),
        EX(0, L_add(kMax32, 1), kMax32, 1),
        EX(0, L_sub(kMin32, 1), kMin32, 1),
        EX(0, round(kMax32), 32767, 1),
        EX(0, round(-32769), -1, 0),
        EX(0, round(-32768), 0, 0),
        EX(0, round(32767), 0, 0),
        EX(0, round(32768), 1, 0),
        EX(1, abs_s(-32768), 32767, 1),
        EX(1, negate(-32768), 32767, 1),
        EX(1, L_abs(kMin32), kMax32, 1),
        EX(1, L_negate(kMin32), kMax32, 1),
    });
}

// The rounding variants add the last bit shifted out to the floored result. shr_r(32767, 15) is 0
// + 1 = 1, but shr_r(-32768, 15) stays at -1 because bit 14 is 0. Counts past the width expose a
// difference: L_shr(-1, 40) keeps the sign, L_shr_r(-1, 32) gives 0.
TEST(BasicOpExamples, Shifts) {
    check_examples({
        EX(0, L_shl(1073741824, 1), kMax32, 1),
        EX(0, L_shl(-1073741824, 1), kMin32, 0),
        EX(0, L_shl(-123456789, 0), -123456789, 0),
        EX(0, L_shr(-1, 40), -1, 0),
        EX(0, L_shr(5, 31), 0, 0),
        EX(0, L_shr(-5, 1), -3, 0),
        EX(0, L_shr_r(kMin32, 32), 0, 0),
        EX(0, L_shr_r(-1, 32), 0, 0),
        EX(0, L_shr_r(kMax32, 32), 0, 0),
        EX(0, L_shr_r(3, 1), 2, 0),
        EX(0, L_shr_r(-3, 1), -1, 0),
        EX(0, L_shr_r(-1, 31), 0, 0),
        EX(0, shl(16384, 1), 32767, 1),
        EX(0, shl(-16384, 1), -32768, 0),
        EX(0, shl(0, 20), 0, 0),
        EX(0, shr(-1, 20), -1, 0),
        EX(0, shr(-32768, 15), -1, 0),
        EX(0, shr(-5, 1), -3, 0),
        EX(0, shr_r(32767, 15), 1, 0),
        EX(0, shr_r(-32768, 15), -1, 0),
    });
}

// No codec path shifts by -32768, but the operators must still return: its
// negation is taken as 32767, not wrapped back to -32768.
TEST(BasicOpExamples, ShiftByMinus32768Returns) {
    // A negative count reverses the direction, so shl leaves only the sign, 0 or -1, and shr
    // saturates any nonzero value. shr_r matches shr here, as a left shift has no dropped bit to
    // add.
    check_examples({
        EX(0, shl(5, -32768), 0, 0),
        EX(0, shl(-5, -32768), -1, 0),
        EX(0, shr(5, -32768), 32767, 1),
        EX(0, shr(-5, -32768), -32768, 1),
        EX(0, shr(0, -32768), 0, 0),
        EX(0, shr_r(5, -32768), 32767, 1),
    });
}

// The count is the number of left shifts that bring the value to full magnitude without overflow.
// The range is lopsided: 16384 needs none, while -16384 can still be doubled to -32768. Zero,
// which no shift can normalise, gives 0.
TEST(BasicOpExamples, Normalisation) {
    check_examples({
        EX(0, norm_s(0), 0, 0),
        EX(0, norm_s(-1), 15, 0),
        EX(0, norm_s(1), 14, 0),
        EX(0, norm_s(16383), 1, 0),
        EX(0, norm_s(16384), 0, 0),
        EX(0, norm_s(-16384), 1, 0),
        EX(0, norm_s(-16385), 0, 0),
        EX(0, norm_s(-32768), 0, 0),
        EX(0, norm_l(0), 0, 0),
        EX(0, norm_l(-1), 31, 0),
        EX(0, norm_l(kMax32), 0, 0),
        EX(0, norm_l(1), 30, 0),
        EX(0, norm_l(kMin32), 0, 0),
        EX(0, norm_l(1073741823), 1, 0),
    });
}

// Quotients are truncated to 15 fractional bits. For 1 / 2 the first step produces the only 1 bit,
// and fourteen more doublings make it 16384. 16383 / 32767 is 16383.5 before truncation.
TEST(BasicOpExamples, Division) {
    check_examples({
        EX(1, div_s(1, 3), 10922, 0),
        EX(1, div_s(1, 2), 16384, 0),
        EX(1, div_s(16383, 32767), 16383, 0),
        EX(1, div_s(5, 5), 32767, 1),  // num = den and num = 0 leave the flag alone
        EX(1, div_s(0, 7), 0, 1),
        EX(0, div_s(1, 32767), 1, 0),
        EX(0, div_s(32766, 32767), 32766, 0),
    });
}

// Invalid operands: the message goes to standard output, so the dying child
// sends its standard output to standard error, where the death test reads it;
// the anchored pattern makes the comparison exact.
void div_s_in_child(opmodel::i64 num, opmodel::i64 den) {
    // Text still buffered for standard output must leave before the redirect, or it would reach
    // standard error ahead of the message and break the anchored match.
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    opsweep::Ops o;
    o.div_s(static_cast<brenvo::Word16>(num), static_cast<brenvo::Word16>(den));
    // Reached only if div_s comes back; the extra line then shows up in the failure report.
    std::printf("div_s returned\n");
    std::fflush(stdout);
}

// Any nonzero exit code counts, but death by a signal does not, because WIFEXITED is false for it.
bool failure_status(int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }

TEST(BasicOpDeathTest, InvalidDivisionStopsWithItsMessage) {
    // In this style Google Test runs the child by starting the test binary again, instead of
    // carrying on from the forked state of the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        opmodel::i64 num, den;
        const char* pattern;
    };
    // The cases cover a numerator above the denominator, negative operands on either side, and
    // zero denominators. With denominator 0, any nonzero numerator already fails the operand
    // check, so 0 / 0 alone gives the division-by-zero message.
    const Case cases[] = {
        {4, 3, "^Division Error var1=4  var2=3\n$"},
        {-1, 5, "^Division Error var1=-1  var2=5\n$"},
        {-5, -3, "^Division Error var1=-5  var2=-3\n$"},
        {0, -1, "^Division Error var1=0  var2=-1\n$"},
        {-32768, -32768, "^Division Error var1=-32768  var2=-32768\n$"},
        {32767, 0, "^Division Error var1=32767  var2=0\n$"},
        {-1, 0, "^Division Error var1=-1  var2=0\n$"},  // checked before the zero divisor
        {0, 0, "^Division by 0, Fatal error \n$"},
    };
    for (const Case& c : cases) {
        // Each pair ends its own child process, so the loop goes on to the next one whatever
        // happens.
        EXPECT_EXIT(div_s_in_child(c.num, c.den), failure_status, c.pattern)
            << "div_s(" << c.num << ", " << c.den << ")";
    }
}

}  // namespace
