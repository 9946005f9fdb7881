// Correlations shared by the codebook searches and the gain quantizer.
#include "G729AEncoder.h"

namespace brenvo {

// D[i] = sum_{j>=i} X[j] h[j-i], scaled so the largest magnitude has about
// 13 bits (the reference version of the DSP layer's algebraic codebook
// family). The last sub() writes the flag: it always ends at 0.
void cor_h_x_reference(const Word16* h, const Word16* X, Word16* D, Word32& overflow) {
    Operators op(overflow);
    Word16 i, j;
    Word32 s, max, L_temp;
    Word32 y32[L_SUBFR];

    max = 0;
    for (i = 0; i < L_SUBFR; i++) {
        s = 0;
        for (j = i; j < L_SUBFR; j++) s = op.L_mac(s, X[j], h[j - i]);
        y32[i] = s;
        L_temp = op.L_abs(s);
        if (op.L_sub(L_temp, max) > 0) max = L_temp;
    }

    // Shift 18 - norm; a small peak (norm above 16) is left at shift 2.
    j = op.norm_l(max);
    if (op.sub(j, 16) > 0) j = 16;
    j = op.sub(18, j);

    for (i = 0; i < L_SUBFR; i++) D[i] = op.extract_l(op.L_shr(y32[i], j));
    overflow = op.overflow_flag;
}

void G729AEncoder::Cor_h_X(const Word16 h[], const Word16 X[], Word16 D[]) {
    dsp().acelp.cor_h_x(h, X, D, overflow_flag);
}

// The chains of G_pitch and Corr_xy2 that share x, one after the other (the
// reference version of the DSP layer's gains family).
void gain_correlations_reference(const Word16* x, const Word16* const* y, const Word32* acc, int count, Word32* sums,
                                 Word32& overflow) {
    for (int k = 0; k < count; k++) sums[k] = mac_chain_reference(acc[k], x, y[k], L_SUBFR, overflow);
}

// Entries 2..4 of the gain quantizer's correlation set, as mantissa and Q format:
// <y2,y2>, -2<xn,y2>, 2<y1,y2>. Each sum starts at 1 so it is never zero; the
// sums are L_mac chains, taken in one pass (the gain correlations above):
// nothing reads the flag between them, and the last sub() below writes it.
void G729AEncoder::Corr_xy2(const Word16 xn[], const Word16 y1[], const Word16 y2[],
                            Word16 g_coeff[], Word16 exp_g_coeff[]) {
    Word16 i, exp;
    Word16 exp_y2y2, exp_xny2, exp_y1y2;
    Word16 y2y2, xny2, y1y2;
    Word32 L_acc;
    Word16 scaled_y2[L_SUBFR];

    for (i = 0; i < L_SUBFR; i++) scaled_y2[i] = shr(y2[i], 3);  // Q12 -> Q9

    const Word16* const with[3] = {scaled_y2, xn, y1};
    const Word32 start[3] = {1, 1, 1};
    Word32 sums[3];
    dsp().gain.gain_correlations(scaled_y2, with, start, 3, sums, overflow_flag);

    L_acc = sums[0];
    exp = norm_l(L_acc);
    y2y2 = round(L_shl(L_acc, exp));
    exp_y2y2 = add(exp, 3);  // Q9 * Q9 doubled: Q19, then the upper half

    g_coeff[2] = y2y2;
    exp_g_coeff[2] = exp_y2y2;

    L_acc = sums[1];
    exp = norm_l(L_acc);
    xny2 = round(L_shl(L_acc, exp));
    exp_xny2 = add(exp, -6);  // Q0 * Q9 doubled: Q10, then the upper half

    g_coeff[3] = negate(xny2);
    exp_g_coeff[3] = sub(exp_xny2, 1);

    L_acc = sums[2];
    exp = norm_l(L_acc);
    y1y2 = round(L_shl(L_acc, exp));
    exp_y1y2 = add(exp, -6);

    g_coeff[4] = y1y2;
    exp_g_coeff[4] = sub(exp_y1y2, 1);
}

}  // namespace brenvo
