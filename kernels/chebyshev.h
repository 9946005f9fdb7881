// The Chebyshev series evaluation of the LSP root search, and the root search
// itself, in every version (see KernelTable::chebyshev and ::lsp_roots).
//
// The fast version runs the recursion in plain 32-bit arithmetic. Each step
// adds terms whose magnitudes it bounds from the split values before it runs:
// x*b1 (at most 2^16 (|b1_h| + 1), doubled), b2 (at most 2^16 (|b2_h| + 1))
// and f[i] * 8192. When their sum stays within MAX_32, no partial sum, no
// doubling and no product (-32768 * -32768 included) can saturate. A step
// outside the bound hands the whole evaluation to the reference. Only the
// final shift to Q30 saturates by design; it is done exactly.
//
// The root search is one template for every version. Fast versions first
// bound each polynomial's recursion once for every |x| <= 1 (the same step
// bound, from the largest b each step can reach); a bounded polynomial runs
// the plain recursion without checks, its values at the grid points from a
// table that an instruction set fills for all 51 points at once. Any other
// polynomial is evaluated with the checks: on the grid all at once too, if
// no point fails them, and point by point otherwise. The two bisection steps
// between grid points visit the midpoint and then one of the two quarter
// points: an instruction set evaluates all three at once.
#ifndef BRENVO_CHEBYSHEV_H
#define BRENVO_CHEBYSHEV_H

#include "g729a_types.h"

namespace brenvo {

Word16 chebyshev_reference(Word16 x, const Word16* f, Word16 n, Word16 one_hi, Word16 two_x, Word16 final_shift,
                           Word32& overflow);
Word16 chebyshev_scalar(Word16 x, const Word16* f, Word16 n, Word16 one_hi, Word16 two_x, Word16 final_shift,
                        Word32& overflow);

// The recursion's constants: 1.0 as a high half, the multiplier of 2x and
// the final shift to Q30.
struct ChebyshevScale {
    Word16 one_hi, two_x, final_shift;
};
constexpr ChebyshevScale kChebyshevQ11{256, 512, 6};  // Q11 coefficients, run in Q24
constexpr ChebyshevScale kChebyshevQ10{128, 256, 7};  // Q10 coefficients, run in Q23

void lsp_roots_reference(const Word16* f1, const Word16* f2, const ChebyshevScale& scale, Word16* lsp,
                         const Word16* old_lsp, Word32& overflow);
void lsp_roots_scalar(const Word16* f1, const Word16* f2, const ChebyshevScale& scale, Word16* lsp,
                      const Word16* old_lsp, Word32& overflow);
void lsp_roots_avx2(const Word16* f1, const Word16* f2, const ChebyshevScale& scale, Word16* lsp,
                    const Word16* old_lsp, Word32& overflow);

// True when the bound holds at every step for every x: then
// chebyshev_unchecked, and every grid routine, give the exact series of f.
bool chebyshev_bounded(const Word16* f, Word16 n, const ChebyshevScale& scale);
Word16 chebyshev_unchecked(Word16 x, const Word16* f, Word16 n, const ChebyshevScale& scale, Word32& overflow);

// The series of f[1..5] at points[0..count-1] (points readable and values
// writable up to a multiple of 8 when count is above 3; a bisection's three
// are read and written alone) into values, for a bounded f (checked false) or with the step checks at
// every point (checked true; the scale's two_x within 4096 and final_shift
// 0..15): true when no step failed, so that every value is exact.
using ChebyshevPoints = bool (*)(const Word16* f, const ChebyshevScale& scale, bool checked, const Word16* points,
                                 int count, Word16* values);

// The fast root search with the points routine of one instruction set
// (none: every point on its own): the grid at once, and the three points a
// bisection's two steps can visit.
void lsp_roots_with(ChebyshevPoints on_points, const Word16* f1, const Word16* f2, const ChebyshevScale& scale,
                    Word16* lsp, const Word16* old_lsp, Word32& overflow);

}  // namespace brenvo

#endif
