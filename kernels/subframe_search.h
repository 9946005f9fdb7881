// Kernels of the encoder's per-subframe search (see KernelTable): the
// impulse-response correlation matrix, the backward-filtered target, the
// algebraic codebook search and the closed-loop pitch search, each in every
// version, plus the codebook layout and the exact helpers their fast
// versions share.
//
// Instruction-set files include only this header and their intrinsics: the
// helpers here have internal linkage, so no copy compiled with -mavx2 can
// stand in for the portable one at link time.
#ifndef BRENVO_SUBFRAME_SEARCH_H
#define BRENVO_SUBFRAME_SEARCH_H

#include "plain_arith.h"

namespace brenvo {

// ---- Gain quantizer: the search over the pre-selected rows ----
// Of rows cand1..cand1+3 of gbk1 and cand2..cand2+7 of gbk2 (pairs with a
// pitch part of 16383 or more skipped when tameflag is 1), the first pair
// with the smallest error given the five error terms coeff/coeff_lo (split
// form, coeff_lo 0..32767) and the predicted code gain gcode0; cand1, cand2
// when none is tried.
void gain_search_reference(const Word16* coeff, const Word16* coeff_lo, Word16 gcode0, Word16 cand1, Word16 cand2,
                           Word16 tameflag, Word16* index1, Word16* index2, Word32& overflow);
void gain_search_scalar(const Word16* coeff, const Word16* coeff_lo, Word16 gcode0, Word16 cand1, Word16 cand2,
                        Word16 tameflag, Word16* index1, Word16* index2, Word32& overflow);
void gain_search_avx2(const Word16* coeff, const Word16* coeff_lo, Word16 gcode0, Word16 cand1, Word16 cand2,
                      Word16 tameflag, Word16* index1, Word16* index2, Word32& overflow);
// Counts the rare path of tamed pairs skipped, for versions that skip
// several at once (defined in portable code).
void note_tamed_pairs_skipped();

// ---- encoder subframe search, round four ----
// The gain correlations: sums[k] = the chain acc[k] + L_mac(x[i], y[k][i]),
// i < 40, for k < count (2: G_pitch, 3: Corr_xy2), one chain after the other; overflow as they
// leave it (they only ever set it).
void gain_correlations_reference(const Word16* x, const Word16* const* y, const Word32* acc, int count, Word32* sums,
                                 Word32& overflow);
void gain_correlations_scalar(const Word16* x, const Word16* const* y, const Word32* acc, int count, Word32* sums,
                              Word32& overflow);
void gain_correlations_avx2(const Word16* x, const Word16* const* y, const Word32* acc, int count, Word32* sums,
                            Word32& overflow);
// The gain correlations' bound (see products_bound): with |acc[k]| <= 1 and
// ex ey[k] < 2^60 every partial sum of chain k stays within 1 + 2 (2^30 - 1)
// = MAX_32, so no chain saturates and the flag stays as it is.
static inline bool gain_correlations_bound(int64_t ex, const int64_t* ey, const Word32* acc, int count) {
    for (int k = 0; k < count; k++)
        if (acc[k] < -1 || acc[k] > 1 || !detail::products_bound(ex, ey[k])) return false;
    return true;
}

}  // namespace brenvo

#endif
