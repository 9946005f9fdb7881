// AVX2 helpers shared by the encoder subframe search kernels; included only
// by files compiled with -mavx2 (internal linkage, like the kernels' helpers).
#ifndef BRENVO_SUBFRAME_SEARCH_AVX2_H
#define BRENVO_SUBFRAME_SEARCH_AVX2_H

#include <immintrin.h>

#include "subframe_search.h"

namespace brenvo {

// sum of v^2 over the 16-bit lanes, exactly (a pair of squares is at most 2^31).
static inline int64_t squares_avx2(__m256i v) {
    const __m256i p = _mm256_madd_epi16(v, v);
    const __m256i s = _mm256_add_epi64(_mm256_cvtepu32_epi64(_mm256_castsi256_si128(p)),
                                       _mm256_cvtepu32_epi64(_mm256_extracti128_si256(p, 1)));
    const __m128i t = _mm_add_epi64(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
    return _mm_cvtsi128_si64(t) + _mm_extract_epi64(t, 1);
}

// Values at..at+15 of a 40-value vector; the last 8 with zeros after them.
static inline __m256i load40_avx2(const Word16* p, int at) {
    return at < 32 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at))
                   : _mm256_zextsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)));
}

}  // namespace brenvo

#endif
