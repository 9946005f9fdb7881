// The codebook target of a subframe, 16 samples at a time.
#include <immintrin.h>

#include <initializer_list>

#include "subframe_search_avx2.h"

namespace brenvo {

// extract_h(L_shl(L_mult(y1, g), 1)) is floor(y1 g / 2^14) saturated to 16
// bits (see pitch_removed_scalar); the flag is the last sub()'s.
void pitch_removed_avx2(const Word16* xn, const Word16* y1, Word16 gain_pit, Word16* xn2, Word32& overflow) {
    const __m256i gain = _mm256_set1_epi32(gain_pit);
    auto products = [&](__m128i y) { return _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_cvtepi16_epi32(y), gain), 14); };
    for (int at = 0; at < L_SUBFR; at += 16) {
        const __m256i y = load40_avx2(y1, at);
        const __m256i temp = _mm256_permute4x64_epi64(
            _mm256_packs_epi32(products(_mm256_castsi256_si128(y)), products(_mm256_extracti128_si256(y, 1))), 0xd8);
        const __m256i r = _mm256_subs_epi16(load40_avx2(xn, at), temp);
        if (at < 32)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(xn2 + at), r);
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(xn2 + at), _mm256_castsi256_si128(r));
    }
    const int32_t t = y1[L_SUBFR - 1] * gain_pit;
    const int32_t v = t >= 0 ? t >> 14 : ~(~t >> 14);
    const int32_t last = xn[L_SUBFR - 1] - (v > MAX_16 ? MAX_16 : v < MIN_16 ? MIN_16 : v);
    overflow = last > MAX_16 || last < MIN_16;
}

// ---- encoder subframe search, round four ----
// The 10 memory samples as samples 30..37 and 32..39 (the overlap written
// twice with the same values). Each term is floor(y g / 2^(15 - shift))
// saturated to 16 bits, as packs gives it; add() and sub() saturate as adds
// and subs do; the flag is the last sub()'s.
void filter_memory_avx2(const Word16* xn, const Word16* y1, const Word16* y2, Word16 gain_pit, Word16 gain_code,
                        Word16* mem_w0, Word32& overflow) {
    auto scaled = [](const Word16* y, Word16 gain, int shift) {
        const __m256i t = _mm256_mullo_epi32(
            _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y))), _mm256_set1_epi32(gain));
        const __m256i v = _mm256_sra_epi32(t, _mm_cvtsi32_si128(15 - shift));
        return _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    };
    for (int at : {L_SUBFR - M, L_SUBFR - 8}) {
        const __m128i sum = _mm_adds_epi16(scaled(y1 + at, gain_pit, 1), scaled(y2 + at, gain_code, 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mem_w0 + at - (L_SUBFR - M)),
                         _mm_subs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(xn + at)), sum));
    }
    auto term = [](int32_t t, int n) {
        const int32_t v = t >= 0 ? t >> n : ~(~t >> n);
        return v > MAX_16 ? MAX_16 : v < MIN_16 ? MIN_16 : v;
    };
    const int32_t sum = term(y1[L_SUBFR - 1] * gain_pit, 14) + term(y2[L_SUBFR - 1] * gain_code, 13);
    const int32_t last = xn[L_SUBFR - 1] - (sum > MAX_16 ? MAX_16 : sum < MIN_16 ? MIN_16 : sum);
    overflow = last > MAX_16 || last < MIN_16;
}

}  // namespace brenvo
