// SSE2 helpers of the DSP layer's SSE2 files (internal linkage, like every
// helper an instruction-set file includes).
#ifndef BRENVO_DSP_X86_SSE2_H
#define BRENVO_DSP_X86_SSE2_H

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

// max(m, largest |v| of the 8 lanes of v) (32768 for -32768).
static inline int32_t largest_magnitude_sse2_max(__m128i v, int32_t m) {
    alignas(16) Word16 lanes[8];
    const __m128i top = _mm_max_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    const __m128i bottom = _mm_min_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    const __m128i t2 = _mm_max_epi16(top, _mm_shufflelo_epi16(top, _MM_SHUFFLE(1, 0, 3, 2)));
    const __m128i b2 = _mm_min_epi16(bottom, _mm_shufflelo_epi16(bottom, _MM_SHUFFLE(1, 0, 3, 2)));
    const __m128i t3 = _mm_max_epi16(t2, _mm_shufflelo_epi16(t2, _MM_SHUFFLE(2, 3, 0, 1)));
    const __m128i b3 = _mm_min_epi16(b2, _mm_shufflelo_epi16(b2, _MM_SHUFFLE(2, 3, 0, 1)));
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_unpacklo_epi16(t3, b3));
    const int32_t largest = lanes[0] > -static_cast<int32_t>(lanes[1]) ? lanes[0] : -static_cast<int32_t>(lanes[1]);
    return largest > m ? largest : m;
}

// The pair (c0, c1) of 16-bit values in every 32-bit lane.
static inline __m128i pair_sse2(Word16 c0, Word16 c1) {
    return _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(c0)) |
                                               (static_cast<uint32_t>(static_cast<uint16_t>(c1)) << 16)));
}

}  // namespace brenvo

#endif
