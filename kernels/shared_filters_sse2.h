// SSE2 helpers of the decoder's and the shared filters' kernels, for their
// instruction-set files only (internal linkage).
#ifndef BRENVO_SHARED_FILTERS_SSE2_H
#define BRENVO_SHARED_FILTERS_SSE2_H

#include <emmintrin.h>

#include <cstdint>

#include "g729a_types.h"

namespace brenvo {

// max |x[i]| for i = 0..n-1 (32768 for -32768), 0 when n <= 0.
static inline int32_t largest_magnitude_sse2(const Word16* x, int n) {
    __m128i hi = _mm_setzero_si128(), lo = _mm_setzero_si128();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i));
        hi = _mm_max_epi16(hi, v);
        lo = _mm_min_epi16(lo, v);
    }
    alignas(16) Word16 h[8], l[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(h), hi);
    _mm_store_si128(reinterpret_cast<__m128i*>(l), lo);
    int32_t top = 0, bottom = 0;
    for (int k = 0; k < 8; k++) {
        top = top > h[k] ? top : h[k];
        bottom = bottom < l[k] ? bottom : l[k];
    }
    for (; i < n; i++) {
        top = top > x[i] ? top : x[i];
        bottom = bottom < x[i] ? bottom : x[i];
    }
    return top > -bottom ? top : -bottom;
}

// The pair (c0, c1) of 16-bit values in every 32-bit lane.
static inline __m128i pair_sse2(Word16 c0, Word16 c1) {
    return _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(c0)) |
                                               (static_cast<uint32_t>(static_cast<uint16_t>(c1)) << 16)));
}

}  // namespace brenvo

#endif
