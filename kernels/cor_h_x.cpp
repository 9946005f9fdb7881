// Portable versions of the backward-filtered target.
#include "operators.h"
#include "subframe_search.h"

namespace brenvo {

// D[i] = sum_{j>=i} X[j] h[j-i], scaled so the largest magnitude has about
// 13 bits. The last sub() writes the flag: it always ends at 0.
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

// Plain sums under products_bound; each |y32| stays below 2^31, and after
// the shift below 2^13, so the low half is the value itself.
void cor_h_x_scalar(const Word16* h, const Word16* X, Word16* D, Word32& overflow) {
    int64_t ex = 0, eh = 0;
    for (int i = 0; i < L_SUBFR; i++) {
        ex += static_cast<int32_t>(X[i]) * X[i];
        eh += static_cast<int32_t>(h[i]) * h[i];
    }
    if (!detail::products_bound(ex, eh)) {
        cor_h_x_reference(h, X, D, overflow);
        return;
    }
    // Four outputs per pass over X, from h with three zeros before it (the
    // terms j < i they add are 0).
    int32_t hp[L_SUBFR + 3] = {0, 0, 0};
    for (int k = 0; k < L_SUBFR; k++) hp[k + 3] = h[k];
    int32_t y32[L_SUBFR];
    uint32_t max = 0;
    for (int i = 0; i < L_SUBFR; i += 4) {
        int32_t s[4] = {0, 0, 0, 0};
        for (int j = i; j < L_SUBFR; j++) {
            const int32_t x = X[j];
            const int32_t* t = hp + 3 + j - i;
            for (int q = 0; q < 4; q++) s[q] += x * t[-q];
        }
        for (int q = 0; q < 4; q++) {
            y32[i + q] = 2 * s[q];
            const uint32_t magnitude = static_cast<uint32_t>(s[q] < 0 ? -2 * s[q] : 2 * s[q]);
            if (magnitude > max) max = magnitude;
        }
    }
    const int shift = cor_h_x_shift(max);
    for (int i = 0; i < L_SUBFR; i++)
        D[i] = static_cast<Word16>(y32[i] >= 0 ? y32[i] >> shift : ~(~y32[i] >> shift));
    overflow = 0;
}

}  // namespace brenvo
