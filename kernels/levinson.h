// The Levinson-Durbin recursion of the LP analysis in every version (see
// KernelTable::levinson).
//
// The fast version runs the split (hi, lo) arithmetic in plain integers. For
// split values whose low halves lie in 0..32767 and whose high halves are not
// -32768, Mpy_32 is 2 h1 h2 + 2 floor(h1 l2 / 2^15) + 2 floor(l1 h2 / 2^15):
// neither mult can saturate, and every partial sum stays within 2^31 - 6 in
// magnitude, so neither L_mac can either. Div_32 of a denominator whose high
// half is at least 16383 (what div_s accepts) is the same products with one
// saturating shift at the end. The saturating sums, shifts and negations are
// done exactly. Inputs outside that form (a negative low half, an R[j] whose
// high half is -32768, an R[0] or alpha below 16383 in the high half, which
// stops the process in the reference) and a first reflection coefficient of
// -32768 hand the whole recursion to the reference.
//
// The flag: every step's sub() against the stability limit writes 0, so the
// flag left is 0 after an unstable step and, after a stable run, only the
// final conversion to Q12 (its L_shl and round) can set it.
#ifndef BRENVO_LEVINSON_H
#define BRENVO_LEVINSON_H

#include "g729a_types.h"

namespace brenvo {

bool levinson_reference(const Word16* Rh, const Word16* Rl, Word16* A, Word16* rc, Word32& overflow);
bool levinson_scalar(const Word16* Rh, const Word16* Rl, Word16* A, Word16* rc, Word32& overflow);
// ---- encoder, round five ----
// The scalar version's recursion with both inner loops on eight 32-bit
// lanes: the sum of a step's products as one plain sum when the sum of their
// magnitudes stays within 32 bits (no partial sum can then saturate), the
// saturating loop otherwise; the updates with each lane's saturation.
bool levinson_avx2(const Word16* Rh, const Word16* Rl, Word16* A, Word16* rc, Word32& overflow);

// The lag window ahead of the recursion (see KernelTable::lag_window), its
// Mpy_32 products in the same plain form when every split value has it.
void lag_window_reference(Word16* r_h, Word16* r_l, const Word16* w_h, const Word16* w_l, int m, Word32& overflow);
void lag_window_scalar(Word16* r_h, Word16* r_l, const Word16* w_h, const Word16* w_l, int m, Word32& overflow);

}  // namespace brenvo

#endif
