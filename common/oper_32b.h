// Operators on 32-bit values held in split form (hi = upper 16 bits,
// lo = bits 1..15). Included by operators.h only.
#ifndef BRENVO_OPER_32B_H
#define BRENVO_OPER_32B_H

namespace brenvo {

// hi = extract_h(L); lo = extract_l(L_msu(L_shr(L, 1), hi, 16384)).
// Neither step can saturate (the difference is (L >> 1) mod 2^15), so the
// flags are untouched and the direct form below is the same computation.
inline void Operators::L_Extract(Word32 L_32, Word16* hi, Word16* lo) {
    *hi = extract_h(L_32);
    *lo = static_cast<Word16>(detail::asr(L_32, 1) & 0x7fff);
}

inline Word32 Operators::L_Comp(Word16 hi, Word16 lo) {
    return L_mac(L_deposit_h(hi), lo, 1);
}

// Product of two split values without the lo*lo term. The mult() calls write
// overflow_flag, so an overflow of the first L_mult is cleared again.
inline Word32 Operators::Mpy_32(Word16 hi1, Word16 lo1, Word16 hi2, Word16 lo2) {
    Word32 L_32 = L_mult(hi1, hi2);
    L_32 = L_mac(L_32, mult(hi1, lo2), 1);
    L_32 = L_mac(L_32, mult(lo1, hi2), 1);
    return L_32;
}

inline Word32 Operators::Mpy_32_16(Word16 hi, Word16 lo, Word16 n) {
    Word32 L_32 = L_mult(hi, n);
    L_32 = L_mac(L_32, mult(lo, n), 1);
    return L_32;
}

// L_num / (denom_hi, denom_lo) in Q31. Requires denom_hi >= 16383 and
// 0 < L_num < denominator (a normalised denominator, as Levinson provides).
inline Word32 Operators::Div_32(Word32 L_num, Word16 denom_hi, Word16 denom_lo) {
    Word16 approx, hi, lo, n_hi, n_lo;
    Word32 L_32;

    approx = div_s(16383, denom_hi);  // 1/denom in Q14
    L_32 = Mpy_32_16(denom_hi, denom_lo, approx);
    L_32 = L_sub(MAX_32, L_32);
    L_Extract(L_32, &hi, &lo);
    L_32 = Mpy_32_16(hi, lo, approx);  // 1/denom in Q29 after one Newton step

    L_Extract(L_32, &hi, &lo);
    L_Extract(L_num, &n_hi, &n_lo);
    L_32 = Mpy_32(n_hi, n_lo, hi, lo);
    return L_shl(L_32, 2);  // Q29 -> Q31
}

}  // namespace brenvo

#endif
