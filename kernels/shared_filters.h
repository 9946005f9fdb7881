// Helpers of the decoder's and the shared filters' kernels (syn_filt*,
// residu*, pred_lt3*, high_pass*, lsp_quantizer). Internal linkage only, so that the
// instruction-set files may include this header too.
#ifndef BRENVO_SHARED_FILTERS_H
#define BRENVO_SHARED_FILTERS_H

#include <cstdint>

#include "g729a_types.h"

namespace brenvo {

// The largest plain sum of products a chain of L_mult/L_mac/L_msu steps may
// reach without saturating: the operators double every product.
constexpr int64_t kUndoubledLimit = MAX_32 / 2;

// Arithmetic right shift without implementation-defined behaviour.
static inline int32_t shift_right(int32_t x, int n) { return x >= 0 ? (x >> n) : ~((~x) >> n); }

static inline int32_t magnitude(int32_t x) { return x < 0 ? -x : x; }

// max |x[i]| for i = 0..n-1 (32768 for -32768), 0 when n <= 0.
static inline int32_t largest_magnitude(const Word16* x, int n) {
    int32_t m = 0;
    for (int i = 0; i < n; i++) m = m > magnitude(x[i]) ? m : magnitude(x[i]);
    return m;
}

// round(L_shl(2 * s, 3)) for the plain sum s of a Q12 filter whose doubled
// chain did not saturate (|s| <= kUndoubledLimit); sets flag when the shift
// or the rounding saturates. 16 s stays inside 32 bits for
// -2^27 <= s < 2^27 and rounds without saturating below 0x07fff800.
static inline Word16 q12_filter_output(int32_t s, Word32& flag) {
    if (static_cast<uint32_t>(s + (1 << 27)) >= 0x07fff800u + (1u << 27)) flag = 1;
    const int32_t v = shift_right(s + 2048, 12);
    return static_cast<Word16>(v > MAX_16 ? MAX_16 : (v < MIN_16 ? MIN_16 : v));
}

}  // namespace brenvo

#endif
