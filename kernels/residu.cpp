// Portable versions of the LP inverse filter.
#include "residu.h"

#include "operator_context.h"
#include "shared_filters.h"

namespace brenvo {

void residu_reference(const Word16* a, const Word16* x, Word16* y, int lg, Word32& overflow) {
    OperatorContext op(overflow);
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
    for (int i = first; i < lg; i++) {
        int32_t s = 0;
        for (int j = 0; j <= M; j++) s += a[j] * x[i - j];
        y[i] = q12_filter_output(s, flag);
    }
}

void residu_scalar(const Word16* a, const Word16* x, Word16* y, int lg, Word32& overflow) {
    if (!residu_bounded(a, largest_magnitude(x - M, lg + M))) return residu_reference(a, x, y, lg, overflow);
    residu_plain(a, x, y, 0, lg, overflow);
}

}  // namespace brenvo
