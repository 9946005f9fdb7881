// The decoder's LSP decoding: the MA prediction by vpmaddwd over pairs of
// terms, and Lsf_lsp2 with its table look-ups gathered.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "decoder_params.h"
#include "tab_ld8a.h"

namespace brenvo {

namespace {

// The ten values of a vector as eight 16-bit lanes and the last two.
__m128i low8(const Word16* v) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(v)); }
__m128i last2(const Word16* v) {
    int32_t pair;
    std::memcpy(&pair, v + 8, sizeof pair);
    return _mm_cvtsi32_si128(pair);
}

// ---- decoder loop, round eight ----
// lsp_decode_codevector on 8 + 2 lanes: under the tables' bounds every sum
// and every difference of neighbours fits 16 bits. As there, the passes
// move nothing when no neighbour x before y has x - y > 1 - GAP1; else the
// serial passes run on the sums.
bool codevector_avx2(Word16 code0, Word16 code1, Word16 code2, Word16* codevector) {
    if (!lsp_decode_tables_bounded()) return false;
    static_assert(NC == 5 && M == 10, "sums 0..4 from code1's row, 5..9 from code2's");
    const __m128i second = _mm_blend_epi16(low8(lspcb2[code1]), low8(lspcb2[code2]), 0xe0);
    const __m128i low = _mm_add_epi16(low8(lspcb1[code0]), second);               // sums 0..7
    const __m128i high = _mm_add_epi16(last2(lspcb1[code0]), last2(lspcb2[code2]));  // sums 8, 9
    const __m128i edge = _mm_set1_epi16(1 - GAP1);
    // Lanes 0..7: sum j - sum j+1 for j = 0..7; lane 0 of the second: sum 8 - sum 9.
    const __m128i steps = _mm_sub_epi16(low, _mm_alignr_epi8(high, low, 2));
    const __m128i last_step = _mm_sub_epi16(high, _mm_srli_si128(high, 2));
    const int moves = _mm_movemask_epi8(_mm_cmpgt_epi16(steps, edge)) |
                      (_mm_movemask_epi8(_mm_cmpgt_epi16(last_step, edge)) & 3);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(codevector), low);
    const int32_t pair = _mm_cvtsi128_si32(high);
    std::memcpy(codevector + 8, &pair, sizeof pair);
    if (moves != 0) {
        int32_t sums[M];
        for (int j = 0; j < M; j++) sums[j] = codevector[j];
        lsp_decode_expand(sums);
        for (int j = 0; j < M; j++) codevector[j] = static_cast<Word16>(sums[j]);
    }
    return true;
}

// Lsf_lsp2's two tables as 32-bit entries for the gathers.
struct CosineTables {
    int32_t cosine[64], slope[64];
};

const CosineTables& cosine_tables() {
    static const CosineTables tables = [] {
        CosineTables t{};
        for (int i = 0; i < 64; i++) t.cosine[i] = table2[i], t.slope[i] = slope_cos[i];
        return t;
    }();
    return tables;
}

// Sum over the five terms of x[k] w[k] for the lanes unpack (lo or hi) picks.
template <typename Unpack>
__m128i weighted_sum(const __m128i* x, const __m128i* w, Unpack unpack) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(unpack(x[0], x[1]), unpack(w[0], w[1])),
                                       _mm_madd_epi16(unpack(x[2], x[3]), unpack(w[2], w[3]))),
                         _mm_madd_epi16(unpack(x[4], zero), unpack(w[4], zero)));
}

// Lsf_lsp2 on eight LSFs (32-bit lanes, each >= L_LIMIT): the interpolated
// cosines before the saturating add's clamp.
__m256i cosines(__m256i lsf, const CosineTables& t) {
    const __m256i freq = _mm256_srai_epi32(_mm256_mullo_epi32(lsf, _mm256_set1_epi32(20861)), 15);
    const __m256i ind = _mm256_min_epi32(_mm256_srai_epi32(freq, 8), _mm256_set1_epi32(63));
    const __m256i offset = _mm256_and_si256(freq, _mm256_set1_epi32(0xff));
    const __m256i cosine = _mm256_i32gather_epi32(t.cosine, ind, 4);
    const __m256i slope = _mm256_i32gather_epi32(t.slope, ind, 4);
    const __m256i step = _mm256_srai_epi32(_mm256_slli_epi32(_mm256_mullo_epi32(slope, offset), 1), 13);
    // extract_l: the low 16 bits, sign-extended.
    return _mm256_add_epi32(cosine, _mm256_srai_epi32(_mm256_slli_epi32(step, 16), 16));
}

}  // namespace

// As lsp_decode_scalar. The prediction: the predictor's weights (the sum
// column and four rows) have magnitudes adding up to at most 32767
// (checked with the codevector's bounds), so each vpmaddwd pair and the sum of the three stay
// within 32 bits, and the results within 16 (vpackssdw keeps them). In
// Lsf_lsp2 |2 slope offset| < 2^24 and freq < 2^15; vpackssdw's saturation
// is the add's clamp, and the flag is whether the last one clamped.
void lsp_decode_avx2(Word16 code0, Word16 code1, Word16 code2, int mode, Word16 (*freq_prev)[M], Word16* lsf,
                     Word16* lsp, Word32& overflow) {
    Word16 buf[M];
    if (!codevector_avx2(code0, code1, code2, buf))
        return lsp_decode_scalar(code0, code1, code2, mode, freq_prev, lsf, lsp, overflow);

    static_assert(MA_NP == 4 && M == 10, "five terms of ten coefficients");
    const __m128i x8[5] = {low8(buf), low8(freq_prev[0]), low8(freq_prev[1]), low8(freq_prev[2]), low8(freq_prev[3])};
    const __m128i x2[5] = {last2(buf), last2(freq_prev[0]), last2(freq_prev[1]), last2(freq_prev[2]),
                           last2(freq_prev[3])};
    const Word16(*predictor)[M] = fg[mode];
    const Word16* sum = fg_sum[mode];
    const __m128i w8[5] = {low8(sum), low8(predictor[0]), low8(predictor[1]), low8(predictor[2]), low8(predictor[3])};
    const __m128i w2[5] = {last2(sum), last2(predictor[0]), last2(predictor[1]), last2(predictor[2]),
                           last2(predictor[3])};
    const auto lo = [](__m128i a, __m128i b) { return _mm_unpacklo_epi16(a, b); };
    const auto hi = [](__m128i a, __m128i b) { return _mm_unpackhi_epi16(a, b); };
    const __m128i q8 = _mm_packs_epi32(_mm_srai_epi32(weighted_sum(x8, w8, lo), 15),
                                       _mm_srai_epi32(weighted_sum(x8, w8, hi), 15));
    const __m128i q2 = _mm_packs_epi32(_mm_srai_epi32(weighted_sum(x2, w2, lo), 15), _mm_setzero_si128());
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lsf), q8);
    const int32_t q89 = _mm_cvtsi128_si32(q2);
    std::memcpy(lsf + 8, &q89, sizeof q89);
    std::memmove(freq_prev[1], freq_prev[0], sizeof(Word16) * M * (MA_NP - 1));
    std::memcpy(freq_prev[0], buf, sizeof buf);

    // Neighbours at least GAP3 apart (so in order) within the limits: the
    // stability limits change nothing. The differences saturate in 16 bits,
    // which keeps their order against GAP3.
    const __m128i gaps = _mm_subs_epi16(_mm_alignr_epi8(q2, q8, 2), q8);  // q[j+1] - q[j], j < 8
    if (_mm_movemask_epi8(_mm_cmpgt_epi16(_mm_set1_epi16(GAP3), gaps)) != 0 || lsf[9] - lsf[8] < GAP3 ||
        lsf[0] < L_LIMIT || lsf[9] > M_LIMIT)
        lsp_decode_stability(lsf);

    const CosineTables& t = cosine_tables();
    const __m256i v8 = cosines(_mm256_cvtepi16_epi32(low8(lsf)), t);
    const __m256i v2 = cosines(_mm256_cvtepi16_epi32(last2(lsf)), t);  // lanes 2..7: LSF 0, never stored
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(v8, v2), _MM_SHUFFLE(3, 1, 2, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lsp), _mm256_castsi256_si128(packed));
    const int32_t p89 = _mm256_extract_epi32(packed, 4);
    std::memcpy(lsp + 8, &p89, sizeof p89);
    const int32_t last = _mm256_extract_epi32(v2, 1);
    overflow = last > MAX_16 || last < MIN_16 ? 1 : 0;
}

}  // namespace brenvo
