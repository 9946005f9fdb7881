// Reference model of the fixed-point operators for the tests.
//
// Written from the operators' definitions (value and flag effect), in plain
// 64-bit arithmetic, deliberately unlike the codec's code: sums wrap and are
// judged by signs, shifts loop bit by bit, the division restores step by step.
// Values of every width are carried as int64_t.
#ifndef BRENVO_TEST_OP_MODEL_H
#define BRENVO_TEST_OP_MODEL_H

#include <cstdint>

namespace opmodel {

using i64 = int64_t;

constexpr i64 kMax16 = 32767;
constexpr i64 kMin16 = -32768;
constexpr i64 kMax32 = 2147483647;
constexpr i64 kMin32 = -2147483648LL;
constexpr i64 kTwo32 = 4294967296LL;

// floor(x / 2^n), 0 <= n <= 40: the arithmetic right shift.
inline i64 floor_shift(i64 x, i64 n) {
    const i64 d = i64{1} << n;
    // C++ division truncates toward zero, so a negative inexact quotient is one too high: -5 / 2
    // gives -2 and the decrement makes it -3, the floor.
    i64 q = x / d;
    if (x % d != 0 && x < 0) --q;
    return q;
}

// x reduced to a signed 32-bit value (two's complement wrap-around).
inline i64 wrap32(i64 x) {
    // The remainder keeps the sign of x, so a negative one is moved into 0..2^32-1 before the
    // upper half is mapped to negative values.
    i64 u = x % kTwo32;
    if (u < 0) u += kTwo32;
    return u > kMax32 ? u - kTwo32 : u;
}

// Bit k (0..31) of x in 32-bit two's complement.
inline i64 bit(i64 x, i64 k) {
    i64 u = x % kTwo32;
    if (u < 0) u += kTwo32;
    return (u / (i64{1} << k)) % 2;
}

inline bool negative(i64 x) { return x < 0; }

// Right shift by n >= 0; from `all` bits on only the sign is left.
inline i64 shift_down(i64 x, i64 n, i64 all) {
    // Callers pass 31 for 32-bit and 15 for 16-bit operands. The early return also keeps
    // floor_shift's power of two in range, because the sweeps use counts as large as 32767.
    if (n >= all) return x < 0 ? -1 : 0;
    return floor_shift(x, n);
}

// Rounding of a right shift by n: add the last bit shifted out.
inline i64 add_dropped_bit(i64 shifted, i64 x, i64 n) {
    // For -3 shifted by 1 the floor is -2 and the dropped bit 0 is 1, which gives -1. With n <= 0
    // nothing was dropped, so a left shift passes through unchanged.
    return n > 0 && bit(x, n - 1) == 1 ? shifted + 1 : shifted;
}

// Doublings that bring x (or its complement when negative) to `top`; 0 for x = 0.
inline i64 doublings(i64 x, i64 top) {
    if (x == 0) return 0;
    // -16384 becomes 16383 and needs one doubling, whereas 16384 needs none. x = -1 would give m =
    // 0 and loop forever, so norm_s and norm_l answer it themselves.
    i64 m = x < 0 ? -x - 1 : x;  // bitwise complement of a negative value
    i64 count = 0;
    while (m < top) {
        m *= 2;
        ++count;
    }
    return count;
}

// Both flags persist across calls. sature rewrites ov each time, so add, sub and mult can clear an
// earlier overflow, while L_mult, L_add, L_sub, L_shl, shl and round set it but leave it alone
// otherwise. The order of steps in a composite therefore decides the final flag.
struct Model {
    i64 ov = 0;     // overflow_flag
    i64 carry = 0;  // carry_flag

    i64 sature(i64 L) {
        if (L > kMax16) {
            ov = 1;
            return kMax16;
        }
        if (L < kMin16) {
            ov = 1;
            return kMin16;
        }
        ov = 0;
        return L;
    }
    i64 add(i64 a, i64 b) { return sature(a + b); }
    i64 sub(i64 a, i64 b) { return sature(a - b); }
    i64 abs_s(i64 a) { return a == kMin16 ? kMax16 : (a < 0 ? -a : a); }
    i64 negate(i64 a) { return a == kMin16 ? kMax16 : -a; }
    i64 mult(i64 a, i64 b) { return sature(floor_shift(a * b, 15)); }
    i64 mult_r(i64 a, i64 b) { return sature(floor_shift(a * b + 16384, 15)); }
    i64 L_mult(i64 a, i64 b) {
        // -32768 * -32768 is the one 16-bit pair whose doubled product, 2^31, does not fit in 32
        // bits.
        if (a * b == 1073741824) {
            ov = 1;
            return kMax32;
        }
        return 2 * a * b;
    }
    i64 extract_h(i64 L) { return floor_shift(L, 16); }
    i64 extract_l(i64 L) {
        i64 v = L % 65536;
        if (v < 0) v += 65536;
        return v >= 32768 ? v - 65536 : v;
    }
    i64 round(i64 L) {
        // From L = 2147450880 upward the rounded upper half would be 32768, one more than 16 bits
        // can hold.
        if (L >= 0 && L + 32768 > kMax32) {
            ov = 1;
            return kMax16;
        }
        return floor_shift(L + 32768, 16);
    }
    i64 L_add(i64 a, i64 b) {
        const i64 s = wrap32(a + b);
        // Only operands of equal sign can overflow, and then the wrapped sum shows the opposite
        // sign: kMax32 + 1 wraps to kMin32 and is replaced by kMax32.
        if (negative(a) == negative(b) && negative(s) != negative(a)) {
            ov = 1;
            return negative(a) ? kMin32 : kMax32;
        }
        return s;
    }
    i64 L_sub(i64 a, i64 b) {
        const i64 s = wrap32(a - b);
        if (negative(a) != negative(b) && negative(s) != negative(a)) {
            ov = 1;
            return negative(a) ? kMin32 : kMax32;
        }
        return s;
    }
    i64 L_mac(i64 L, i64 a, i64 b) { return L_add(L, L_mult(a, b)); }
    i64 L_msu(i64 L, i64 a, i64 b) { return L_sub(L, L_mult(a, b)); }
    i64 mac_r(i64 L, i64 a, i64 b) { return round(L_mac(L, a, b)); }
    i64 msu_r(i64 L, i64 a, i64 b) { return round(L_msu(L, a, b)); }
    i64 L_negate(i64 L) { return L == kMin32 ? kMax32 : -L; }
    i64 L_abs(i64 L) { return L == kMin32 ? kMax32 : (L < 0 ? -L : L); }
    i64 L_deposit_h(i64 a) { return a * 65536; }
    i64 L_deposit_l(i64 a) { return a; }

    i64 L_shl(i64 L, i64 n) {
        if (n <= 0) return -n > 30 ? (L < 0 ? -1 : 0) : floor_shift(L, -n);
        // The limit is tested before each doubling, so -1073741824 still reaches kMin32 without
        // setting ov. A nonzero value saturates within 32 rounds, which bounds the loop even for a
        // count of 32767.
        for (i64 i = 0; i < n && L != 0; ++i) {  // 0 stays 0: stop early
            if (L > 1073741823) {
                ov = 1;
                return kMax32;
            }
            if (L < -1073741824) {
                ov = 1;
                return kMin32;
            }
            L *= 2;
        }
        return L;
    }
    i64 L_shr(i64 L, i64 n) { return n < 0 ? L_shl(L, -n) : shift_down(L, n, 31); }
    // Past 31 the result is 0 even for negative L, where L_shr would give -1. At exactly 31, L =
    // -1 gives -1 + 1 = 0, but kMin32 stays at -1 because its bit 30 is 0.
    i64 L_shr_r(i64 L, i64 n) { return n > 31 ? 0 : add_dropped_bit(L_shr(L, n), L, n); }
    i64 shl(i64 a, i64 n) {
        if (n < 0) return shr(a, -n);
        // A nonzero value shifted by more than 15 saturates whatever its size; deciding that first
        // avoids building a power of two too large for i64.
        const bool too_far = n > 15 && a != 0;
        const i64 v = (too_far || a == 0) ? 0 : a * (i64{1} << n);
        if (too_far || v > kMax16 || v < kMin16) {
            ov = 1;
            return a > 0 ? kMax16 : kMin16;
        }
        return v;
    }
    i64 shr(i64 a, i64 n) { return n < 0 ? shl(a, -n) : shift_down(a, n, 15); }
    i64 shr_r(i64 a, i64 n) { return n > 15 ? 0 : add_dropped_bit(shr(a, n), a, n); }
    i64 norm_s(i64 a) { return a == -1 ? 15 : doublings(a, 16384); }
    i64 norm_l(i64 L) { return L == -1 ? 31 : doublings(L, 1073741824); }
    // Valid operands only: 0 <= num <= den, den > 0.
    i64 div_s(i64 num, i64 den) {
        if (num == 0) return 0;
        if (num == den) return kMax16;
        i64 r = num;
        i64 q = 0;
        // Each round yields one quotient bit, 15 in all: 1 / 3 produces 010101010101010, which is
        // 10922. Every 1 bit goes through add, which clears ov, while the two early returns above
        // leave the flag as it was.
        for (int step = 0; step < 15; ++step) {
            q *= 2;
            r *= 2;
            if (r >= den) {
                r = L_sub(r, den);
                q = add(q, 1);
            }
        }
        return q;
    }

    i64 L_add_c(i64 a, i64 b) {
        // Flags are first judged on s, the sum without the incoming carry; the returned value
        // includes it and wraps instead of saturating.
        const i64 carry_in = carry;
        const i64 s = wrap32(a + b);
        const i64 result = wrap32(a + b + carry_in);
        i64 new_carry;
        if (a > 0 && b > 0 && s < 0) {
            ov = 1;
            new_carry = 0;
        } else if (a < 0 && b < 0 && s > 0) {
            ov = 1;
            new_carry = 1;
        } else if (negative(a) != negative(b) && s > 0) {
            ov = 0;
            new_carry = 1;
        } else {
            ov = 0;
            new_carry = 0;
        }
        // The incoming carry matters to the flags at two sums: kMax32 + 1 overflows to kMin32, and
        // -1 + 1 passes through zero and so carries out.
        if (carry_in == 1) {
            if (s == kMax32) {
                ov = 1;
                carry = new_carry;
            } else if (s == -1) {
                carry = 1;
            } else {
                carry = new_carry;
            }
        } else {
            carry = new_carry;
        }
        return result;
    }
    i64 L_sub_c(i64 a, i64 b) {
        // Carry 1 means no borrow, so a - b is computed as a + (-b) with the carry cleared first:
        // 5 - 3 gives 2 and sets carry again. With carry 0 the same operands give 5 - 3 - 1 = 1.
        // kMin32 is split off because its negation does not fit in 32 bits.
        if (carry == 1) {
            carry = 0;
            if (b == kMin32) {
                if (a > 0) ov = 1;
                return wrap32(a - b);
            }
            return L_add_c(a, -b);
        }
        const i64 s = wrap32(a - b);
        const i64 result = wrap32(a - b - 1);
        i64 new_carry = 0;
        if (s < 0 && a > 0 && b < 0) {
            ov = 1;
        } else if (s > 0 && a < 0 && b > 0) {
            ov = 1;
            new_carry = 1;
        } else if (s > 0 && negative(a) == negative(b)) {  // sign bits: 0 counts as positive
            ov = 0;
            new_carry = 1;
        }
        // Taking the borrow from kMin32 wraps the result to kMax32, hence the overflow.
        if (s == kMin32) ov = 1;
        carry = new_carry;
        return result;
    }
    i64 L_macNs(i64 L, i64 a, i64 b) {
        const i64 p = L_mult(a, b);
        return L_add_c(L, p);
    }
    i64 L_msuNs(i64 L, i64 a, i64 b) {
        const i64 p = L_mult(a, b);
        return L_sub_c(L, p);
    }
    i64 L_sat(i64 L) {
        if (ov == 0) return L;
        // Carry tells the direction of the overflow left by L_add_c: two positive operands leave 0
        // and give kMax32, two negative ones leave 1 and give kMin32. Both flags are consumed
        // here.
        const i64 r = carry != 0 ? kMin32 : kMax32;
        ov = 0;
        carry = 0;
        return r;
    }

    // ---- Split form ----
    void L_Extract(i64 L, i64& hi, i64& lo) {
        hi = extract_h(L);
        // lo holds bits 1..15 of L, so bit 0 is lost: 100001 splits into hi 1 and lo 50000 - 32768
        // = 17232, and L_Comp rebuilds 100000.
        lo = extract_l(L_msu(L_shr(L, 1), hi, 16384));
    }
    i64 L_Comp(i64 hi, i64 lo) { return L_mac(L_deposit_h(hi), lo, 1); }
    i64 Mpy_32(i64 hi1, i64 lo1, i64 hi2, i64 lo2) {
        // The product of the two lower parts is left out; the cross products are truncated by mult
        // before they are added, so the order and grouping affect the last bits.
        i64 L = L_mult(hi1, hi2);
        L = L_mac(L, mult(hi1, lo2), 1);
        return L_mac(L, mult(lo1, hi2), 1);
    }
    i64 Mpy_32_16(i64 hi, i64 lo, i64 n) {
        const i64 L = L_mult(hi, n);
        return L_mac(L, mult(lo, n), 1);
    }
    i64 Div_32(i64 num, i64 den_hi, i64 den_lo) {
        // den_hi must be at least 16383 to meet div_s's precondition. inv approximates half the
        // reciprocal of the denominator; one Newton step, inv * (1 - den * inv), then gives a
        // quarter of the refined reciprocal, and the final shift by 2 restores the scale.
        const i64 inv = div_s(16383, den_hi);
        i64 L = Mpy_32_16(den_hi, den_lo, inv);
        L = L_sub(kMax32, L);
        i64 hi, lo;
        L_Extract(L, hi, lo);
        L = Mpy_32_16(hi, lo, inv);
        L_Extract(L, hi, lo);
        i64 num_hi, num_lo;
        L_Extract(num, num_hi, num_lo);
        L = Mpy_32(num_hi, num_lo, hi, lo);
        return L_shl(L, 2);
    }
};

}  // namespace opmodel

#endif
