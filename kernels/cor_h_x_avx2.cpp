// Backward-filtered target: 8 outputs per vector, two taps per multiply-add.
#include <immintrin.h>

#include "subframe_search_avx2.h"

namespace brenvo {

void cor_h_x_avx2(const Word16* h, const Word16* X, Word16* D, Word32& overflow) {
    const __m256i x0 = load40_avx2(X, 0), x1 = load40_avx2(X, 16), x2 = load40_avx2(X, 32);
    const __m256i h0 = load40_avx2(h, 0), h1 = load40_avx2(h, 16), h2 = load40_avx2(h, 32);
    const int64_t ex = squares_avx2(x0) + squares_avx2(x1) + squares_avx2(x2);
    if (!detail::products_bound(ex, squares_avx2(h0) + squares_avx2(h1) + squares_avx2(h2))) {
        cor_h_x_reference(h, X, D, overflow);
        return;
    }

    // pairs[n] = (X[n], X[n+1]) for n = 0..47, X zero from 40 on.
    alignas(32) Word16 x[L_SUBFR + 24] = {};
    _mm256_store_si256(reinterpret_cast<__m256i*>(x), x0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(x + 16), x1);
    _mm256_store_si256(reinterpret_cast<__m256i*>(x + 32), x2);
    alignas(32) int32_t pairs[48];
    pairs_avx2(x, pairs, 48);

    // Outputs i0..i0+7: sum over k of h[k] X[k+i] (X zero past the
    // subframe), then doubled: the L_mac values, each of magnitude below 2^31.
    __m256i y[5] = {correlate_avx2<40>(pairs, h), correlate_avx2<32>(pairs + 8, h), correlate_avx2<24>(pairs + 16, h),
                    correlate_avx2<16>(pairs + 24, h), correlate_avx2<8>(pairs + 32, h)};
    __m256i max = _mm256_setzero_si256();
    for (__m256i& v : y) {
        v = _mm256_slli_epi32(v, 1);
        max = _mm256_max_epu32(max, _mm256_abs_epi32(v));
    }
    __m128i m = _mm_max_epu32(_mm256_castsi256_si128(max), _mm256_extracti128_si256(max, 1));
    m = _mm_max_epu32(m, _mm_shuffle_epi32(m, 0x4e));
    m = _mm_max_epu32(m, _mm_shuffle_epi32(m, 0xb1));
    const __m128i shift = _mm_cvtsi32_si128(cor_h_x_shift(static_cast<uint32_t>(_mm_cvtsi128_si32(m))));

    // Shifted values are below 2^13: packing cannot saturate.
    for (int i = 0; i < 5; i++) y[i] = _mm256_sra_epi32(y[i], shift);
    auto packed = [&](int i) { return _mm256_permute4x64_epi64(_mm256_packs_epi32(y[i], y[i + 1]), 0xd8); };
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(D), packed(0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(D + 16), packed(2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(D + 32),
                     _mm_packs_epi32(_mm256_castsi256_si128(y[4]), _mm256_extracti128_si256(y[4], 1)));
    overflow = 0;
}

}  // namespace brenvo
