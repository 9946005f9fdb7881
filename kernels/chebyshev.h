// The Chebyshev series evaluation of the LSP root search in every version
// (see KernelTable::chebyshev).
//
// The fast version runs the recursion in plain 32-bit arithmetic. Each step
// adds terms whose magnitudes it bounds from the split values before it runs:
// x*b1 (at most 2^16 (|b1_h| + 1), doubled), b2 (at most 2^16 (|b2_h| + 1))
// and f[i] * 8192. When their sum stays within MAX_32, no partial sum, no
// doubling and no product (-32768 * -32768 included) can saturate. A step
// outside the bound hands the whole evaluation to the reference. Only the
// final shift to Q30 saturates by design; it is done exactly.
#ifndef BRENVO_CHEBYSHEV_H
#define BRENVO_CHEBYSHEV_H

#include "g729a_types.h"

namespace brenvo {

Word16 chebyshev_reference(Word16 x, const Word16* f, Word16 n, Word16 one_hi, Word16 two_x, Word16 final_shift,
                           Word32& overflow);
Word16 chebyshev_scalar(Word16 x, const Word16* f, Word16 n, Word16 one_hi, Word16 two_x, Word16 final_shift,
                        Word32& overflow);

}  // namespace brenvo

#endif
