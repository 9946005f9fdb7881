// Portable versions of the gain correlations: a subframe's multiply-
// accumulate chains that share one operand, as G_pitch and Corr_xy2 take them.
#include "pitch.h"
#include "subframe_search.h"

namespace brenvo {

// The chains one after the other, through the chain kernel's reference.
void gain_correlations_reference(const Word16* x, const Word16* const* y, const Word32* acc, int count, Word32* sums,
                                 Word32& overflow) {
    for (int k = 0; k < count; k++) sums[k] = mac_chain_reference(acc[k], x, y[k], L_SUBFR, overflow);
}

// Plain sums under gain_correlations_bound; otherwise the reference.
void gain_correlations_scalar(const Word16* x, const Word16* const* y, const Word32* acc, int count, Word32* sums,
                              Word32& overflow) {
    int64_t ex = 0;
    for (int i = 0; i < L_SUBFR; i++) ex += x[i] * x[i];
    int64_t ey[3] = {}, xy[3] = {};
    for (int k = 0; k < count; k++) {
        for (int i = 0; i < L_SUBFR; i++) {
            ey[k] += y[k][i] * y[k][i];
            xy[k] += x[i] * y[k][i];
        }
    }
    if (!gain_correlations_bound(ex, ey, acc, count)) {
        gain_correlations_reference(x, y, acc, count, sums, overflow);
        return;
    }
    for (int k = 0; k < count; k++) sums[k] = static_cast<Word32>(acc[k] + 2 * xy[k]);
}

}  // namespace brenvo
