// Saturating 16/32-bit operators. Included by operators.h only.
//
// Flag behaviour is part of the contract: add, sub, mult, mult_r (through
// sature) and div_s write overflow_flag (1 on saturation, 0 otherwise); the
// other saturating operators only ever set it; the rest never touch it.
// Every shift of a negative value goes through asr(), so the result is the
// arithmetic (floor) shift whatever the compiler does with signed shifts.
#ifndef BRENVO_BASIC_OP_H
#define BRENVO_BASIC_OP_H

#include "plain_arith.h"

namespace brenvo {

namespace detail {

// Prints the invalid-division message and ends the process with a failure status.
[[noreturn]] void div_s_failure(Word16 var1, Word16 var2);

}  // namespace detail

// An in-range result clears overflow_flag, so an add, sub, mult or mult_r that runs after a
// saturating L_mac erases that earlier saturation; read the flag before calling one of them.
inline Word16 Operators::sature(Word32 L_var1) {
    if (L_var1 > 32767) {
        overflow_flag = 1;
        return MAX_16;
    }
    if (L_var1 < -32768) {
        overflow_flag = 1;
        return MIN_16;
    }
    overflow_flag = 0;
    return static_cast<Word16>(L_var1);
}

// Widening first keeps the sum exact, so add(32767, 1) reaches sature as 32768 and comes back as
// 32767.
inline Word16 Operators::add(Word16 var1, Word16 var2) {
    return sature(static_cast<Word32>(var1) + var2);
}

inline Word16 Operators::sub(Word16 var1, Word16 var2) {
    return sature(static_cast<Word32>(var1) - var2);
}

inline Word16 Operators::abs_s(Word16 var1) {
    if (var1 == MIN_16) return MAX_16;
    return static_cast<Word16>(var1 < 0 ? -var1 : var1);
}

inline Word16 Operators::negate(Word16 var1) {
    return var1 == MIN_16 ? MAX_16 : static_cast<Word16>(-var1);
}

// Q15 product, floored: mult(-1, 1) is -1, not 0. Only -32768 * -32768 saturates, as its shifted
// product is 32768.
inline Word16 Operators::mult(Word16 var1, Word16 var2) {
    return sature(detail::asr(static_cast<Word32>(var1) * var2, 15));
}

// Adding half of 2^15 before the shift rounds to nearest, halves upwards: mult_r(1, 16384) is
// 32768 >> 15 = 1, where mult gives 0.
inline Word16 Operators::mult_r(Word16 var1, Word16 var2) {
    return sature(detail::asr(static_cast<Word32>(var1) * var2 + 16384, 15));
}

inline Word32 Operators::L_mult(Word16 var1, Word16 var2) {
    const Word32 p = static_cast<Word32>(var1) * var2;
    // Doubling 2^30 would give 2^31, one past MAX_32; every other product can be doubled in 32
    // bits.
    if (p == 0x40000000) {  // only -32768 * -32768
        overflow_flag = 1;
        return MAX_32;
    }
    return p * 2;
}

inline Word16 Operators::extract_h(Word32 L_var1) {
    return static_cast<Word16>(detail::asr(L_var1, 16));
}

inline Word16 Operators::extract_l(Word32 L_var1) { return detail::low16(L_var1); }

inline Word16 Operators::round(Word32 L_var1) {
    // Above this bound adding 32768 would overflow 32 bits, so the test has to come before the
    // addition. Halves round upwards: 98304 (1.5 * 65536) gives 2.
    if (L_var1 > MAX_32 - 32768) {
        overflow_flag = 1;
        return MAX_16;
    }
    return extract_h(L_var1 + 32768);
}

// The 64-bit sum is exact. An in-range result leaves overflow_flag alone, so one saturation
// anywhere in a chain of L_mac calls stays visible at its end.
inline Word32 Operators::L_add(Word32 L_var1, Word32 L_var2) {
    const int64_t s = static_cast<int64_t>(L_var1) + L_var2;
    if (s > MAX_32) {
        overflow_flag = 1;
        return MAX_32;
    }
    if (s < MIN_32) {
        overflow_flag = 1;
        return MIN_32;
    }
    return static_cast<Word32>(s);
}

inline Word32 Operators::L_sub(Word32 L_var1, Word32 L_var2) {
    const int64_t s = static_cast<int64_t>(L_var1) - L_var2;
    if (s > MAX_32) {
        overflow_flag = 1;
        return MAX_32;
    }
    if (s < MIN_32) {
        overflow_flag = 1;
        return MIN_32;
    }
    return static_cast<Word32>(s);
}

// Product and sum saturate separately, so the order matters: with L_var3 = -1 and both factors
// -32768 the product is first clamped to 2147483647, the result is 2147483646 and the flag is set.
inline Word32 Operators::L_mac(Word32 L_var3, Word16 var1, Word16 var2) {
    return L_add(L_var3, L_mult(var1, var2));
}

inline Word32 Operators::L_msu(Word32 L_var3, Word16 var1, Word16 var2) {
    return L_sub(L_var3, L_mult(var1, var2));
}

inline Word16 Operators::mac_r(Word32 L_var3, Word16 var1, Word16 var2) {
    return round(L_mac(L_var3, var1, var2));
}

inline Word16 Operators::msu_r(Word32 L_var3, Word16 var1, Word16 var2) {
    return round(L_msu(L_var3, var1, var2));
}

inline Word32 Operators::L_negate(Word32 L_var1) {
    return L_var1 == MIN_32 ? MAX_32 : -L_var1;
}

inline Word32 Operators::L_abs(Word32 L_var1) {
    if (L_var1 == MIN_32) return MAX_32;
    return L_var1 < 0 ? -L_var1 : L_var1;
}

// Multiplying avoids a left shift of a negative value; even -32768 * 65536 is exactly MIN_32, so
// this cannot overflow.
inline Word32 Operators::L_deposit_h(Word16 var1) { return static_cast<Word32>(var1) * 65536; }

inline Word32 Operators::L_deposit_l(Word16 var1) { return var1; }

inline Word32 Operators::L_shl(Word32 L_var1, Word16 var2) {
    if (var2 <= 0) {
        const int n = -static_cast<int>(var2);
        if (n > 30) return L_var1 < 0 ? -1 : 0;
        return detail::asr(L_var1, n);
    }
    // Doubling step by step saturates exactly when the final value leaves the 32-bit range.
    if (L_var1 == 0) return 0;
    // Below 32 the product stays within 2^62 and fits 64 bits. From 32 on, any nonzero value
    // leaves the 32-bit range, so it saturates without being computed.
    if (var2 < 32) {
        const int64_t v = static_cast<int64_t>(L_var1) * (static_cast<int64_t>(1) << var2);
        if (v >= MIN_32 && v <= MAX_32) return static_cast<Word32>(v);
    }
    overflow_flag = 1;
    return L_var1 > 0 ? MAX_32 : MIN_32;
}

inline Word32 Operators::L_shr(Word32 L_var1, Word16 var2) {
    if (var2 < 0) return L_shl(L_var1, static_cast<Word16>(-static_cast<int>(var2)));
    // After 31 or more places only the sign is left; answering here also keeps the shift count
    // below the word width.
    if (var2 >= 31) return L_var1 < 0 ? -1 : 0;
    return detail::asr(L_var1, var2);
}

inline Word32 Operators::L_shr_r(Word32 L_var1, Word16 var2) {
    // Rounding brings even negative values to 0 here, unlike L_shr, which gives -1.
    if (var2 > 31) return 0;
    Word32 r = L_shr(L_var1, var2);
    // The last bit shifted out decides the rounding: 5 by 1 is 2 plus 1 = 3, and -5 by 1 is -3
    // plus 1 = -2. The shift is at least 1 here, so r cannot overflow.
    if (var2 > 0 && ((static_cast<UWord32>(L_var1) >> (var2 - 1)) & 1u)) r++;
    return r;
}

inline Word16 Operators::shl(Word16 var1, Word16 var2) {
    if (var2 < 0) return shr(var1, negate(var2));  // negate: -32768 must not come back negative
    if (var1 == 0) return 0;
    // Up to 15 places the product fits 32 bits, and -1 by 15 is exactly -32768, without
    // saturation. Further shifts push any nonzero value out of range.
    if (var2 <= 15) {
        const Word32 v = static_cast<Word32>(var1) * (1 << var2);
        if (v >= -32768 && v <= 32767) return static_cast<Word16>(v);
    }
    overflow_flag = 1;
    return var1 > 0 ? MAX_16 : MIN_16;
}

inline Word16 Operators::shr(Word16 var1, Word16 var2) {
    // negate turns -32768 into 32767, so the count passed on is positive and shl and shr cannot
    // keep calling each other.
    if (var2 < 0) return shl(var1, negate(var2));
    if (var2 >= 15) return var1 < 0 ? -1 : 0;
    return static_cast<Word16>(detail::asr(var1, var2));
}

inline Word16 Operators::shr_r(Word16 var1, Word16 var2) {
    if (var2 > 15) return 0;
    Word16 r = shr(var1, var2);
    if (var2 > 0 && ((static_cast<UWord32>(var1) >> (var2 - 1)) & 1u)) r++;
    return r;
}

// Counts the left shifts that bring var1 to full scale without overflow: 1 has 31 leading zeros,
// giving 14, and 1 << 14 is 16384. Zero gives 0 by convention.
inline Word16 Operators::norm_s(Word16 var1) {
    if (var1 == 0) return 0;
    if (var1 == -1) return 15;
    // The complement lets negative values share the count: -32768 becomes 32767 and gives 0. -1
    // would become 0, with no leading one to find, hence its own case above.
    const Word32 x = var1 < 0 ? ~static_cast<Word32>(var1) : var1;  // 1..32767
    return static_cast<Word16>(detail::count_leading_zeros(static_cast<UWord32>(x)) - 17);
}

// The 32-bit counterpart of norm_s: 1 gives 30 and MIN_32 gives 0.
inline Word16 Operators::norm_l(Word32 L_var1) {
    if (L_var1 == 0) return 0;
    if (L_var1 == -1) return 31;
    const Word32 x = L_var1 < 0 ? ~L_var1 : L_var1;
    return static_cast<Word16>(detail::count_leading_zeros(static_cast<UWord32>(x)) - 1);
}

inline Word16 Operators::div_s(Word16 var1, Word16 var2) {
    if (var1 > var2 || var1 < 0 || var2 < 0 || var2 == 0) detail::div_s_failure(var1, var2);
    if (var1 == 0) return 0;
    // The quotient would be 32768, which does not fit; this case and the zero case return without
    // touching overflow_flag.
    if (var1 == var2) return MAX_16;
    // The 15-step restoring division yields floor(var1 * 2^15 / var2) and, since the
    // quotient is at least 1, its add() steps always leave the flag at 0.
    overflow_flag = 0;
    // Q15 quotient: 3 / 4 is 98304 / 4 = 24576, or 0.75. With var1 < var2 it stays below 32768.
    return static_cast<Word16>((static_cast<Word32>(var1) << 15) / var2);
}

// Adds with carry and wraps instead of saturating; the flags record what happened, so L_sat can
// clamp afterwards.
inline Word32 Operators::L_add_c(Word32 L_var1, Word32 L_var2) {
    const Word32 carry_in = carry_flag;
    const Word32 s = detail::wrap32(static_cast<int64_t>(L_var1) + L_var2);
    const Word32 result = detail::wrap32(static_cast<int64_t>(s) + carry_in);
    Word32 carry_new;
    // Flags are first judged on the sum without the carry-in, whose effect is settled further
    // down.
    if (L_var1 > 0 && L_var2 > 0 && s < 0) {
        overflow_flag = 1;
        carry_new = 0;
    } else if (L_var1 < 0 && L_var2 < 0 && s > 0) {
        overflow_flag = 1;
        carry_new = 1;
    } else if (((L_var1 ^ L_var2) < 0) && s > 0) {
        overflow_flag = 0;
        carry_new = 1;
    } else {
        overflow_flag = 0;
        carry_new = 0;
    }
    if (carry_in) {
        // The carry-in matters in two cases: MAX_32 + 1 wraps and so overflows, and -1 + 1 gives 0
        // with a carry out.
        if (s == MAX_32) {
            overflow_flag = 1;
            carry_flag = carry_new;
        } else if (s == -1) {
            carry_flag = 1;
        } else {
            carry_flag = carry_new;
        }
    } else {
        carry_flag = carry_new;
    }
    return result;
}

inline Word32 Operators::L_sub_c(Word32 L_var1, Word32 L_var2) {
    // A set carry means no borrow, so this is a plain difference, done as an addition with the
    // carry cleared first so that L_add_c does not add it. MIN_32 has no 32-bit negative and is
    // subtracted directly.
    if (carry_flag) {
        carry_flag = 0;
        if (L_var2 != MIN_32) return L_add_c(L_var1, -L_var2);
        if (L_var1 > 0) overflow_flag = 1;
        return detail::wrap32(static_cast<int64_t>(L_var1) - L_var2);
    }
    const Word32 s = detail::wrap32(static_cast<int64_t>(L_var1) - L_var2);
    // A clear carry is a borrow, taken off as an extra 1: 5 - 3 returns 1 and sets the carry, as
    // the flags are judged on s = 2.
    const Word32 result = detail::wrap32(static_cast<int64_t>(L_var1) - L_var2 - 1);
    Word32 carry_new;
    if (s < 0 && L_var1 > 0 && L_var2 < 0) {
        overflow_flag = 1;
        carry_new = 0;
    } else if (s > 0 && L_var1 < 0 && L_var2 > 0) {
        overflow_flag = 1;
        carry_new = 1;
    } else if (s > 0 && ((L_var1 ^ L_var2) >= 0)) {
        overflow_flag = 0;
        carry_new = 1;
    } else {
        carry_new = 0;
    }
    // The borrow takes MIN_32 one lower and wraps it to MAX_32.
    if (s == MIN_32) overflow_flag = 1;
    carry_flag = carry_new;
    return result;
}

inline Word32 Operators::L_macNs(Word32 L_var3, Word16 var1, Word16 var2) {
    return L_add_c(L_var3, L_mult(var1, var2));
}

inline Word32 Operators::L_msuNs(Word32 L_var3, Word16 var1, Word16 var2) {
    return L_sub_c(L_var3, L_mult(var1, var2));
}

// Call directly after the carry operations, before either flag is rewritten. The carry tells the
// direction of the overflow: MAX_32 + 1 leaves it 0 and gives MAX_32, while two negatives that
// overflow to a positive sum leave it 1 and give MIN_32. Both flags are used up only when it
// clamps.
inline Word32 Operators::L_sat(Word32 L_var1) {
    if (!overflow_flag) return L_var1;
    const Word32 r = carry_flag ? MIN_32 : MAX_32;
    carry_flag = 0;
    overflow_flag = 0;
    return r;
}

}  // namespace brenvo

#endif
