// Gain_predict: the codevector's energy of a whole subframe from vpmaddwd.
#include <immintrin.h>

#include <cstdint>

#include "decoder_params.h"

namespace brenvo {

// Each pair of squares from vpmaddwd is at most 2^31 (two -32768 squares),
// exact as an unsigned 32-bit lane, so the pairs are widened to 64 bits
// before they are added.
void gain_predict_avx2(const Word16* past_qua_en, const Word16* code, int L_subfr, Word16* gcode0,
                       Word16* exp_gcode0, Word32& overflow) {
    if (L_subfr != L_SUBFR) {
        gain_predict_scalar(past_qua_en, code, L_subfr, gcode0, exp_gcode0, overflow);
        return;
    }
    static_assert(L_SUBFR == 40, "two registers of 16 and one of 8 samples");
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(code));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(code + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(code + 32));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i pa = _mm256_madd_epi16(a, a), pb = _mm256_madd_epi16(b, b);
    const __m128i pc = _mm_madd_epi16(c, c);
    __m256i wide = _mm256_add_epi64(_mm256_unpacklo_epi32(pa, zero), _mm256_unpackhi_epi32(pa, zero));
    wide = _mm256_add_epi64(wide, _mm256_add_epi64(_mm256_unpacklo_epi32(pb, zero), _mm256_unpackhi_epi32(pb, zero)));
    __m128i half = _mm_add_epi64(_mm256_castsi256_si128(wide), _mm256_extracti128_si256(wide, 1));
    half = _mm_add_epi64(half, _mm_add_epi64(_mm_unpacklo_epi32(pc, _mm_setzero_si128()),
                                             _mm_unpackhi_epi32(pc, _mm_setzero_si128())));
    const int64_t sum = _mm_cvtsi128_si64(half) + _mm_extract_epi64(half, 1);
    gain_predict_from_energy(codevector_energy(sum), past_qua_en, gcode0, exp_gcode0, overflow);
}

}  // namespace brenvo
