// Backward-filtered target: 8 outputs per vector, two taps per multiply-add.
#include <immintrin.h>

#include <cstring>

#include "subframe_search_avx2.h"

namespace brenvo {

namespace {

// Outputs i0..i0+7 (halved): sum over k of h[k] X[k+i], taps k and k+1 per
// step from the pairs (X[n], X[n+1]); X is zero past the subframe.
template <int I0>
__m256i outputs(const int32_t* pairs, const Word16* h) {
    __m256i acc = _mm256_setzero_si256();
#pragma GCC unroll 20
    for (int k = 0; k < L_SUBFR - I0; k += 2) {
        int32_t taps;
        std::memcpy(&taps, h + k, sizeof taps);
        acc = _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_set1_epi32(taps),
                                                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs + k + I0))));
    }
    return acc;
}

}  // namespace

void cor_h_x_avx2(const Word16* h, const Word16* X, Word16* D, Word32& overflow) {
    const __m256i x0 = load40_avx2(X, 0), x1 = load40_avx2(X, 16), x2 = load40_avx2(X, 32);
    const __m256i h0 = load40_avx2(h, 0), h1 = load40_avx2(h, 16), h2 = load40_avx2(h, 32);
    if (!products_bound(squares_avx2(x0) + squares_avx2(x1) + squares_avx2(x2), squares_avx2(h0) + squares_avx2(h1) + squares_avx2(h2))) {
        cor_h_x_reference(h, X, D, overflow);
        return;
    }

    // pairs[n] = (X[n], X[n+1]) for n = 0..47, X zero from 40 on.
    alignas(32) Word16 x[L_SUBFR + 24] = {};
    _mm256_store_si256(reinterpret_cast<__m256i*>(x), x0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(x + 16), x1);
    _mm256_store_si256(reinterpret_cast<__m256i*>(x + 32), x2);
    alignas(32) int32_t pairs[48];
    for (int n = 0; n < 48; n += 16) {
        const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(x + n));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + n + 1));
        const __m256i lo = _mm256_unpacklo_epi16(a, b), hi = _mm256_unpackhi_epi16(a, b);
        _mm256_store_si256(reinterpret_cast<__m256i*>(pairs + n), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_store_si256(reinterpret_cast<__m256i*>(pairs + n + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
    }

    // Doubled sums: the L_mac values, each of magnitude below 2^31.
    __m256i y[5] = {outputs<0>(pairs, h), outputs<8>(pairs, h), outputs<16>(pairs, h), outputs<24>(pairs, h),
                    outputs<32>(pairs, h)};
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
