// LP inverse filter y = x through A(z), in every version (see
// KernelTable::residu).
//
// Output i is s = sum a[j] x[i-j], j = 0..10, doubled by the operators; with
// sum |a| * max |x[-10..lg-1]| <= MAX_32 / 2 no product or partial sum
// saturates and plain arithmetic (any order, any lane) is exact. Only the
// final shift and rounding can saturate then. Other inputs take the
// reference loop.
#ifndef BRENVO_RESIDU_H
#define BRENVO_RESIDU_H

#include "g729a_types.h"

namespace brenvo {

void residu_reference(const Word16* a, const Word16* x, Word16* y, int lg, Word32& overflow);
void residu_scalar(const Word16* a, const Word16* x, Word16* y, int lg, Word32& overflow);
void residu_sse2(const Word16* a, const Word16* x, Word16* y, int lg, Word32& overflow);
void residu_avx2(const Word16* a, const Word16* x, Word16* y, int lg, Word32& overflow);

// True when the bound holds for a and the largest magnitude of x[-10..lg-1].
bool residu_bounded(const Word16* a, int32_t x_max);

// Outputs first..lg-1 in plain arithmetic (the bound must hold).
void residu_plain(const Word16* a, const Word16* x, Word16* y, int first, int lg, Word32& flag);

}  // namespace brenvo

#endif
