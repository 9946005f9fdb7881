// Portable versions of the LP inverse filter.
#include "residu.h"

#include "operators.h"
#include "shared_filters.h"

namespace brenvo {

void residu_reference(const Word16* a, const Word16* x, Word16* y, int lg, Word32& overflow) {
    Operators op(overflow);
    for (int i = 0; i < lg; i++) {
        Word32 s = op.L_mult(x[i], a[0]);
        for (int j = 1; j <= M; j++) s = op.L_mac(s, a[j], x[i - j]);
        s = op.L_shl(s, 3);  // Q12 coefficients back to the signal's scale
        y[i] = op.round(s);
    }
    overflow = op.overflow_flag;
}

bool residu_bounded(const Word16* a, int32_t x_max) {
    int64_t taps = 0;
    for (int j = 0; j <= M; j++) taps += magnitude(a[j]);
    return taps * x_max <= kUndoubledLimit;
}

void residu_plain(const Word16* a, const Word16* x, Word16* y, int first, int lg, Word32& flag) {
    // The taps in locals and the sum written out: the compiler's own
    // vectorisation of an 11-term loop costs about three times as much.
    const int32_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3], a4 = a[4], a5 = a[5], a6 = a[6], a7 = a[7],
                  a8 = a[8], a9 = a[9], a10 = a[10];
    for (int i = first; i < lg; i++) {
        const Word16* p = x + (i - M);  // p[M - j] is x[i - j]
        const int32_t s = a0 * p[10] + a1 * p[9] + a2 * p[8] + a3 * p[7] + a4 * p[6] + a5 * p[5] + a6 * p[4] +
                          a7 * p[3] + a8 * p[2] + a9 * p[1] + a10 * p[0];
        y[i] = q12_filter_output(s, flag);
    }
}

void residu_scalar(const Word16* a, const Word16* x, Word16* y, int lg, Word32& overflow) {
    if (!residu_bounded(a, largest_magnitude(x - M, lg + M))) return residu_reference(a, x, y, lg, overflow);
    residu_plain(a, x, y, 0, lg, overflow);
}

}  // namespace brenvo
