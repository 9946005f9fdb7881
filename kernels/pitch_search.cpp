// Portable versions of the closed-loop pitch search's integer delay.
#include "operators.h"
#include "subframe_search.h"

namespace brenvo {

// Strict comparison: of equal correlations the smaller delay stays.
Word16 pitch_search_reference(const Word16* dn, const Word16* exc, Word16 t_min, Word16 t_max, Word32& overflow) {
    Operators op(overflow);
    Word16 t, t0;
    Word32 max, corr;

    max = MIN_32;
    t0 = t_min;
    for (t = t_min; t <= t_max; t++) {
        corr = 0;  // Dot_Product(dn, &exc[-t], L_SUBFR)
        for (Word16 i = 0; i < L_SUBFR; i++) corr = op.L_mac(corr, dn[i], exc[i - t]);
        if (op.L_sub(corr, max) > 0) {
            max = corr;
            t0 = t;
        }
    }
    overflow = op.overflow_flag;
    return t0;
}


// Plain sums under products_bound for dn and every sample the delays read.
Word16 pitch_search_scalar(const Word16* dn, const Word16* exc, Word16 t_min, Word16 t_max, Word32& overflow) {
    if (t_max < t_min) return t_min;
    int64_t e_dn = 0, e_exc = 0;
    for (int i = 0; i < L_SUBFR; i++) e_dn += static_cast<int32_t>(dn[i]) * dn[i];
    for (int i = -t_max; i < L_SUBFR - t_min; i++) e_exc += static_cast<int32_t>(exc[i]) * exc[i];
    if (!products_bound(e_dn, e_exc)) return pitch_search_reference(dn, exc, t_min, t_max, overflow);
    int32_t corr[PIT_MAX + 1];
    for (int t = t_min; t <= t_max; t++) {
        int32_t s = 0;
        for (int i = 0; i < L_SUBFR; i++) s += dn[i] * exc[i - t];
        corr[t - t_min] = 2 * s;
    }
    return pitch_choice(corr, t_min, t_max, overflow);
}

}  // namespace brenvo
