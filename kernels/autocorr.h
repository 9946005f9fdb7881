// The windowed autocorrelation of the LP analysis in every version (see
// KernelTable::autocorr).
//
// One bound makes every lag exact: the energy chain 1 + sum 2 y^2 of the
// windowed samples y. When it stays within MAX_32 no step of it saturates,
// and since |2 y[n] y[n+k]| <= y[n]^2 + y[n+k]^2, no partial sum of any
// other lag's chain can pass it either; so every lag is its plain sum, in
// any order of additions, and below r[0], whose normalising shift therefore
// saturates none of them. The reference clears the flag before its last
// energy chain and nothing after it saturates, so the flag left is 0. The
// energy chain saturates exactly when the bound fails (no term is negative,
// and a square of -32768 alone passes it): the fast versions then divide the
// windowed samples by 4 and sum again, as the reference does.
//
// Instruction-set files include only this header and their intrinsics.
#ifndef BRENVO_AUTOCORR_H
#define BRENVO_AUTOCORR_H

#include <cstdint>

#include "g729a_types.h"

namespace brenvo {

void autocorr_reference(const Word16* x, const Word16* window, Word16* r_h, Word16* r_l, Word32& overflow);
void autocorr_scalar(const Word16* x, const Word16* window, Word16* r_h, Word16* r_l, Word32& overflow);
void autocorr_avx2(const Word16* x, const Word16* window, Word16* r_h, Word16* r_l, Word32& overflow);

// r_h, r_l from the plain sums of products of the windowed frame (energy =
// sum y^2 with 1 + 2 energy <= MAX_32, lag[k] = sum y[n] y[n+k] for
// k = 1..M), normalised and split like the reference; overflow = 0.
void autocorr_finish(int64_t energy, const Word32* lag, Word16* r_h, Word16* r_l, Word32& overflow);

// Counts the energy retry (a rare path) for the fast versions.
void autocorr_note_retry();

}  // namespace brenvo

#endif
