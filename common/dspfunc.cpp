// Table-driven inverse square root, base-2 logarithm and power of two,
// each a table look-up with linear interpolation.
#include "operators.h"
#include "tab_ld8a.h"

namespace brenvo {

// 1/sqrt(L_x) with L_x read as Q30 (result Q30). L_x <= 0 gives 1073741823.
Word32 Operators::Inv_sqrt(Word32 L_x) {
    Word16 exp, i, a, tmp;
    Word32 L_y;

    if (L_x <= 0) return 0x3fffffff;

    exp = norm_l(L_x);
    L_x = L_shl(L_x, exp);  // normalised to 0.25 .. 1
    exp = sub(30, exp);
    if ((exp & 1) == 0) L_x = L_shr(L_x, 1);  // even exponent: halve the mantissa
    exp = shr(exp, 1);
    exp = add(exp, 1);

    L_x = L_shr(L_x, 9);
    i = extract_h(L_x);  // bits 25..31: 16..63
    L_x = L_shr(L_x, 1);
    a = extract_l(L_x);  // bits 10..24
    a = static_cast<Word16>(a & 0x7fff);
    i = sub(i, 16);  // 0..47

    L_y = L_deposit_h(tabsqr[i]);
    tmp = sub(tabsqr[i], tabsqr[i + 1]);
    L_y = L_msu(L_y, tmp, a);
    return L_shr(L_y, exp);
}

// log2(L_x) = exponent + fraction/32768. L_x <= 0 gives (0, 0).
void Operators::Log2(Word32 L_x, Word16* exponent, Word16* fraction) {
    Word16 exp, i, a, tmp;
    Word32 L_y;

    if (L_x <= 0) {
        *exponent = 0;
        *fraction = 0;
        return;
    }

    exp = norm_l(L_x);
    L_x = L_shl(L_x, exp);
    *exponent = sub(30, exp);

    L_x = L_shr(L_x, 9);
    i = extract_h(L_x);  // bits 25..31: 32..63
    L_x = L_shr(L_x, 1);
    a = extract_l(L_x);
    a = static_cast<Word16>(a & 0x7fff);
    i = sub(i, 32);  // 0..31

    L_y = L_deposit_h(tablog[i]);
    tmp = sub(tablog[i], tablog[i + 1]);
    L_y = L_msu(L_y, tmp, a);
    *fraction = extract_h(L_y);
}

// 2^(exponent + fraction/32768), fraction in 0..32767, rounded.
Word32 Operators::Pow2(Word16 exponent, Word16 fraction) {
    Word16 exp, i, a, tmp;
    Word32 L_x;

    L_x = L_mult(fraction, 32);
    i = extract_h(L_x);  // bits 10..15 of fraction: 0..31
    L_x = L_shr(L_x, 1);
    a = extract_l(L_x);
    a = static_cast<Word16>(a & 0x7fff);

    L_x = L_deposit_h(tabpow[i]);
    tmp = sub(tabpow[i], tabpow[i + 1]);
    L_x = L_msu(L_x, tmp, a);

    exp = sub(30, exponent);
    return L_shr_r(L_x, exp);
}

}  // namespace brenvo
