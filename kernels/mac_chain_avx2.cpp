// Multiply-accumulate chain, 16 products per step with vpmaddwd.
#include <immintrin.h>

#include "mac_chain.h"

namespace brenvo {

namespace {

// The eight 32-bit lanes summed in 64 bits, without a trip through memory.
int64_t lane_sum(__m256i v) {
    __m256i wide = _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(v)),
                                    _mm256_cvtepi32_epi64(_mm256_extracti128_si256(v, 1)));
    __m128i half = _mm_add_epi64(_mm256_castsi256_si128(wide), _mm256_extracti128_si256(wide, 1));
    return _mm_cvtsi128_si64(_mm_add_epi64(half, _mm_unpackhi_epi64(half, half)));
}

}  // namespace

Word32 mac_chain_avx2(Word32 acc, const Word16* x, const Word16* y, int n, Word32& overflow) {
    __m256i xy = _mm256_setzero_si256();
    __m256i xx = _mm256_setzero_si256();
    __m256i yy = _mm256_setzero_si256();
    __m256i seen = _mm256_setzero_si256();  // OR of every energy lane so far
    auto step = [&](__m256i a, __m256i b) {
        xy = _mm256_add_epi32(xy, _mm256_madd_epi16(a, b));
        xx = _mm256_add_epi32(xx, _mm256_madd_epi16(a, a));
        yy = _mm256_add_epi32(yy, _mm256_madd_epi16(b, b));
        seen = _mm256_or_si256(seen, _mm256_or_si256(xx, yy));
    };
    int i = 0;
    for (; i + 16 <= n; i += 16)
        step(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i)),
             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + i)));
    if (i + 8 <= n) {  // 8 more, upper half zero
        step(_mm256_zextsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i))),
             _mm256_zextsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + i))));
        i += 8;
    }
    // Energy lanes at 2^31 or above: see mac_chain.h.
    if (_mm256_movemask_ps(_mm256_castsi256_ps(seen)) != 0) return mac_chain_reference(acc, x, y, n, overflow);
    return mac_chain_finish({lane_sum(xy), lane_sum(xx) + lane_sum(yy)}, i, acc, x, y, n, overflow);
}

}  // namespace brenvo
