// Build_excitation on 16 lanes: exc gain_pit + code gain_code by vpmaddwd
// on the interleaved pairs.
#include <immintrin.h>

#include "decoder_post.h"
#include "post_filter.h"

namespace brenvo {

namespace {

__m256i load16(const Word16* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

}  // namespace

// Per sample, as build_excitation_scalar: with neither gain -32768 no
// product is -32768 * -32768, and |t| < 2^29 - 8192 keeps every operator
// from saturating (the result is round(4 t), the flag left alone). A lane
// outside that (a wrapped madd lane included, at -2^31) sends the whole
// subframe to the portable version.
void build_excitation_avx2(Word16* exc, const Word16* code, Word16 gain_pit, Word16 gain_code, Word32& overflow) {
    if (gain_pit == MIN_16 || gain_code == MIN_16) {
        build_excitation_scalar(exc, code, gain_pit, gain_code, overflow);
        return;
    }
    // (exc, code) pairs times (gain_pit, gain_code).
    const __m256i gains = _mm256_setr_epi16(gain_pit, gain_code, gain_pit, gain_code, gain_pit, gain_code, gain_pit,
                                            gain_code, gain_pit, gain_code, gain_pit, gain_code, gain_pit, gain_code,
                                            gain_pit, gain_code);
    const __m256i high = _mm256_set1_epi32((1 << 29) - 8192), low = _mm256_set1_epi32(-((1 << 29) - 8192));
    const __m256i half = _mm256_set1_epi32(32768);
    __m256i out[3];
    const __m256i ones = _mm256_set1_epi32(-1);
    __m256i inside = ones;
    for (int c = 0; c < 3; c++) {
        // Chunks at 0, 16 and 24: the last one overlaps, so 40 samples in three loads.
        const int at = c < 2 ? 16 * c : 24;
        const __m256i e = load16(exc + at), x = load16(code + at);
        const __m256i t_lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(e, x), gains);
        const __m256i t_hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(e, x), gains);
        inside = _mm256_and_si256(inside, _mm256_and_si256(_mm256_cmpgt_epi32(t_lo, low), _mm256_cmpgt_epi32(high, t_lo)));
        inside = _mm256_and_si256(inside, _mm256_and_si256(_mm256_cmpgt_epi32(t_hi, low), _mm256_cmpgt_epi32(high, t_hi)));
        const __m256i r_lo = _mm256_srai_epi32(_mm256_add_epi32(_mm256_slli_epi32(t_lo, 2), half), 16);
        const __m256i r_hi = _mm256_srai_epi32(_mm256_add_epi32(_mm256_slli_epi32(t_hi, 2), half), 16);
        out[c] = _mm256_packs_epi32(r_lo, r_hi);
    }
    if (!_mm256_testc_si256(inside, ones)) {
        build_excitation_scalar(exc, code, gain_pit, gain_code, overflow);
        return;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(exc), out[0]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(exc + 16), out[1]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(exc + 24), out[2]);
}

}  // namespace brenvo
