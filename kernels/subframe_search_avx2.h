// AVX2 helpers shared by the encoder subframe search kernels; included only
// by files compiled with -mavx2 (internal linkage, like the kernels' helpers).
#ifndef BRENVO_SUBFRAME_SEARCH_AVX2_H
#define BRENVO_SUBFRAME_SEARCH_AVX2_H

#include <immintrin.h>

#include <cstring>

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

// pairs[n] = (w[n], w[n+1]) as 32-bit lanes for n = 0..count-1 (count a
// multiple of 16; reads w[0..count]).
static inline void pairs_avx2(const Word16* w, int32_t* pairs, int count) {
    for (int n = 0; n < count; n += 16) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + n));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + n + 1));
        const __m256i lo = _mm256_unpacklo_epi16(a, b), hi = _mm256_unpackhi_epi16(a, b);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pairs + n), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pairs + n + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
}

// Lane k: sum_{i<N} taps[i] w[i+k] (not doubled), two taps per multiply-add
// from the pairs of w; N even.
template <int N>
static inline __m256i correlate_avx2(const int32_t* pairs, const Word16* taps) {
    __m256i acc = _mm256_setzero_si256();
#pragma GCC unroll 20
    for (int i = 0; i < N; i += 2) {
        int32_t two;
        std::memcpy(&two, taps + i, sizeof two);
        acc = _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_set1_epi32(two),
                                                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs + i))));
    }
    return acc;
}

}  // namespace brenvo

#endif
