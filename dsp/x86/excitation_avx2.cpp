// The excitation family at AVX2: 16 samples per step.

#include <immintrin.h>

#include <initializer_list>

#include "excitation.h"
#include "x86/avx2.h"

namespace brenvo {

// ---- Build_excitation ----
// Build_excitation on 16 lanes: exc gain_pit + code gain_code by vpmaddwd
// on the interleaved pairs.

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
    const __m256i high = _mm256_set1_epi32(kExcitationBound), low = _mm256_set1_epi32(-kExcitationBound);
    const __m256i half = _mm256_set1_epi32(32768);
    __m256i out[3];
    const __m256i ones = _mm256_set1_epi32(-1);
    __m256i inside = ones;
    for (int c = 0; c < 3; c++) {
        // Chunks at 0, 16 and 24: the last one overlaps, so 40 samples in three loads.
        const int at = c < 2 ? 16 * c : 24;
        const __m256i e = load16_avx2(exc + at), x = load16_avx2(code + at);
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

// ---- The codebook target and the filter memory ----
// The codebook target of a subframe, 16 samples at a time.

// extract_h(L_shl(L_mult(y1, g), 1)) is floor(y1 g / 2^14) saturated to 16
// bits (scaled_product); the flag is the last sub()'s.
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
    const int32_t last = xn[L_SUBFR - 1] - scaled_product(y1[L_SUBFR - 1], gain_pit, 1);
    overflow = last > MAX_16 || last < MIN_16;
}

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
    const int32_t sum = scaled_product(y1[L_SUBFR - 1], gain_pit, 1) + scaled_product(y2[L_SUBFR - 1], gain_code, 2);
    const int32_t last = xn[L_SUBFR - 1] - detail::clamp16(sum);
    overflow = last > MAX_16 || last < MIN_16;
}

}  // namespace brenvo
