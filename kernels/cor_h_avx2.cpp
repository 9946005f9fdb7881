// Correlation matrix of the impulse response: every chain's prefix sums in
// 8 lags at once, then the stored elements gathered from them.
#include <immintrin.h>

#include <array>

#include "subframe_search_avx2.h"

namespace brenvo {

namespace {

using namespace acelp;

// Prefix sums S[n][d] = sum_{m=0}^{n} 2 h[m] h[m+d], row n, column d.
constexpr int S_ROW = L_SUBFR;

// Offset in S of each rr element, 16 at a time in the order that packs
// restores: elements 0-3 and 8-11 of a group in the first 8, 4-7 and 12-15
// in the second. The last 8 (RR_SIZE is 38 * 16 + 8) in plain order.
constexpr int GROUPS = RR_SIZE / 16;
constexpr std::array<int32_t, RR_SIZE> gather_offsets() {
    std::array<int32_t, RR_SIZE> t{};
    for (int k = 0; k < RR_SIZE; k++) {
        int slot = k;
        if (k < GROUPS * 16) {
            const int g = k / 16, j = k % 16;
            slot = 16 * g + (j < 4 ? j : j < 8 ? j + 4 : j < 12 ? j - 4 : j);
        }
        const RrTerm term = rr_term(k);
        t[slot] = term.last * S_ROW + term.lag;
    }
    return t;
}
alignas(32) constexpr std::array<int32_t, RR_SIZE> kGather = gather_offsets();

}  // namespace

void cor_h_avx2(const Word16* H, Word16* rr, Word32& overflow) {
    __m256i v0 = load40_avx2(H, 0), v1 = load40_avx2(H, 16), v2 = load40_avx2(H, 32);

    // Scaling as cor_h_scale: bound and flag reasoning there.
    const int64_t energy = 2 * (squares_avx2(v0) + squares_avx2(v1) + squares_avx2(v2));
    const Word32 cor = energy > MAX_32 ? MAX_32 : static_cast<Word32>(energy);
    if ((cor >> 16) > 32000) {
        v0 = _mm256_srai_epi16(v0, 1);
        v1 = _mm256_srai_epi16(v1, 1);
        v2 = _mm256_srai_epi16(v2, 1);
        if (2 * (squares_avx2(v0) + squares_avx2(v1) + squares_avx2(v2)) > MAX_32) {
            cor_h_reference(H, rr, overflow);
            return;
        }
    } else {
        const __m128i k = _mm_cvtsi32_si128(cor == 0 ? 0 : (leading_zeros(static_cast<uint32_t>(cor)) - 1) >> 1);
        v0 = _mm256_sll_epi16(v0, k);
        v1 = _mm256_sll_epi16(v1, k);
        v2 = _mm256_sll_epi16(v2, k);
    }

    // h and 2h as 32-bit values, zero after the subframe (lags reach 7 past it).
    alignas(32) int32_t h[L_SUBFR + 8];
    alignas(32) int32_t h2[L_SUBFR + 8];
    const __m256i parts[5] = {
        _mm256_cvtepi16_epi32(_mm256_castsi256_si128(v0)), _mm256_cvtepi16_epi32(_mm256_extracti128_si256(v0, 1)),
        _mm256_cvtepi16_epi32(_mm256_castsi256_si128(v1)), _mm256_cvtepi16_epi32(_mm256_extracti128_si256(v1, 1)),
        _mm256_cvtepi16_epi32(_mm256_castsi256_si128(v2))};
    for (int i = 0; i < 5; i++) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(h + 8 * i), parts[i]);
        _mm256_store_si256(reinterpret_cast<__m256i*>(h2 + 8 * i), _mm256_slli_epi32(parts[i], 1));
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(h + L_SUBFR), _mm256_setzero_si256());
    _mm256_store_si256(reinterpret_cast<__m256i*>(h2 + L_SUBFR), _mm256_setzero_si256());

    // Prefix sums of 8 lags at a time; no partial sum leaves 32 bits.
    alignas(32) int32_t S[L_SUBFR * S_ROW];
    for (int d0 = 0; d0 < L_SUBFR; d0 += 8) {
        __m256i acc = _mm256_setzero_si256();
#pragma GCC unroll 8
        for (int m = 0; m < L_SUBFR - d0; m++) {
            const __m256i p = _mm256_mullo_epi32(_mm256_set1_epi32(h[m]),
                                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h2 + m + d0)));
            acc = _mm256_add_epi32(acc, p);
            _mm256_store_si256(reinterpret_cast<__m256i*>(S + S_ROW * m + d0), acc);
        }
    }

    // Upper halves of the stored prefix sums.
    auto upper8 = [&](int at) {
        const __m256i index = _mm256_load_si256(reinterpret_cast<const __m256i*>(kGather.data() + at));
        return _mm256_srai_epi32(_mm256_i32gather_epi32(S, index, 4), 16);
    };
#pragma GCC unroll 2
    for (int g = 0; g < GROUPS; g++)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(rr + 16 * g),
                            _mm256_packs_epi32(upper8(16 * g), upper8(16 * g + 8)));
    const __m256i last = upper8(16 * GROUPS);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rr + 16 * GROUPS),
                     _mm_packs_epi32(_mm256_castsi256_si128(last), _mm256_extracti128_si256(last, 1)));
    overflow = 0;
}

}  // namespace brenvo
