// AVX2 helpers of the DSP layer's AVX2 files (internal linkage, like every
// helper an instruction-set file includes).
#ifndef BRENVO_DSP_X86_AVX2_H
#define BRENVO_DSP_X86_AVX2_H

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "g729a_types.h"
#include "plain_arith.h"

namespace brenvo {

// max |x[i]| for i = 0..n-1 (32768 for -32768), 0 when n <= 0. Loads may
// overlap: the largest value does not change.
static inline int32_t largest_magnitude_avx2(const Word16* x, int n) {
    __m128i top;
    if (n >= 16) {
        __m256i m = _mm256_abs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + n - 16)));
        for (int i = 0; i + 16 < n; i += 16)
            m = _mm256_max_epu16(m, _mm256_abs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i))));
        top = _mm_max_epu16(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1));
    } else if (n >= 8) {
        top = _mm_max_epu16(_mm_abs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x))),
                            _mm_abs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + n - 8))));
    } else {
        return detail::largest_magnitude(x, n);
    }
    // The largest unsigned value is the smallest of its complement.
    const __m128i ones = _mm_set1_epi32(-1);
    return 0xffff - (_mm_cvtsi128_si32(_mm_minpos_epu16(_mm_xor_si128(top, ones))) & 0xffff);
}

// (c0, c1) as the low and high half of every 32-bit lane: a tap pair for vpmaddwd.
static inline __m256i pair_avx2(Word16 c0, Word16 c1) {
    return _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(c0)) |
                                                  (static_cast<uint32_t>(static_cast<uint16_t>(c1)) << 16)));
}

// sum |a[1..10]| (at most 10 * 32768).
static inline int32_t fed_back_taps_avx2(const Word16* a) {
    const __m256i first = _mm256_cvtepu16_epi32(_mm_abs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 1))));
    const __m256i last = _mm256_cvtepu16_epi32(_mm_abs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 3))));
    const __m256i sum = _mm256_add_epi32(first, _mm256_blend_epi32(_mm256_setzero_si256(), last, 0xc0));  // + a[9], a[10]
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(1, 0, 3, 2)));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(s);
}

// sum of v^2 over the 16-bit lanes, exactly (a pair of squares is at most 2^31).
static inline int64_t squares_avx2(__m256i v) {
    const __m256i p = _mm256_madd_epi16(v, v);
    const __m256i s = _mm256_add_epi64(_mm256_cvtepu32_epi64(_mm256_castsi256_si128(p)),
                                       _mm256_cvtepu32_epi64(_mm256_extracti128_si256(p, 1)));
    const __m128i t = _mm_add_epi64(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
    return _mm_cvtsi128_si64(t) + _mm_extract_epi64(t, 1);
}

// 16 values from p; 8 values from p in the lower half, zeros above.
static inline __m256i load16_avx2(const Word16* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
static inline __m256i load8_avx2(const Word16* p) {
    return _mm256_zextsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// mult(g, x) lane by lane for 0 <= g: the product's bits 15..30 (it fits 31 bits).
static inline __m256i mult_nonnegative_avx2(__m256i g, __m256i x) {
    return _mm256_or_si256(_mm256_slli_epi16(_mm256_mulhi_epi16(g, x), 1),
                           _mm256_srli_epi16(_mm256_mullo_epi16(g, x), 15));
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
