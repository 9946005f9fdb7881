// Gain quantizer search: the 8 rows of the second stage as lanes, the 4 rows
// of the first stage in turn.
#include <immintrin.h>

#include "subframe_search.h"
#include "tab_ld8a.h"

namespace brenvo {

namespace {

__m256i asr15(__m256i x) { return _mm256_srai_epi32(x, 15); }

// L_add lane by lane; overflow receives the lanes that saturated.
__m256i add_saturating(__m256i a, __m256i b, __m256i& overflow) {
    const __m256i s = _mm256_add_epi32(a, b);
    overflow = _mm256_and_si256(_mm256_xor_si256(a, s), _mm256_xor_si256(b, s));  // sign bit: saturated
    const __m256i limit = _mm256_xor_si256(_mm256_srai_epi32(a, 31), _mm256_set1_epi32(MAX_32));
    return _mm256_castps_si256(
        _mm256_blendv_ps(_mm256_castsi256_ps(s), _mm256_castsi256_ps(limit), _mm256_castsi256_ps(overflow)));
}

// Mpy_32_16(hi, lo, n): see gain_search_scalar for why nothing saturates.
__m256i mpy_32_16(Word16 hi, Word16 lo, __m256i n) {
    const __m256i high = _mm256_mullo_epi32(n, _mm256_set1_epi32(hi));
    const __m256i low = asr15(_mm256_mullo_epi32(n, _mm256_set1_epi32(lo)));
    return _mm256_slli_epi32(_mm256_add_epi32(high, low), 1);
}

int32_t lane(__m256i v, int k) {
    alignas(32) int32_t t[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(t), v);
    return t[k];
}

}  // namespace

// The pairs in order are rows i (first stage) then lanes j (second stage):
// each lane keeps its first smallest distance, the lanes are then compared
// with ties going to the earlier row, then the earlier lane. The flag is the
// last pair's (see gain_search_scalar): its last L_add, and its comparison
// with the smallest distance of all pairs before it.
void gain_search_avx2(const Word16* coeff, const Word16* coeff_lo, Word16 gcode0, Word16 cand1, Word16 cand2,
                      Word16 tameflag, Word16* index1, Word16* index2, Word32& overflow) {
    // Rows cand2..cand2+7 of gbk2: (pitch part, code part) pairs.
    const __m256i rows2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&gbk2[cand2][0]));
    const __m256i pitch2 = _mm256_srai_epi32(_mm256_slli_epi32(rows2, 16), 16);
    const __m256i code2 = _mm256_srai_epi32(rows2, 16);
    const __m256i limit = _mm256_set1_epi32(16382), gain = _mm256_set1_epi32(gcode0);
    const __m256i max = _mm256_set1_epi32(MAX_32);

    __m256i best = max, best_row = _mm256_set1_epi32(NCAN1), before_last = max;
    __m256i dist, last_add, skipped_any = _mm256_setzero_si256(), skip = _mm256_setzero_si256();
#pragma GCC unroll 4
    for (int i = 0; i < NCAN1; i++) {
        const __m256i g_pitch = _mm256_add_epi32(_mm256_set1_epi32(gbk1[cand1 + i][0]), pitch2);
        skip = tameflag == 1 ? _mm256_cmpgt_epi32(g_pitch, limit) : _mm256_setzero_si256();
        skipped_any = _mm256_or_si256(skipped_any, skip);
        const __m256i tmp = _mm256_srli_epi32(_mm256_add_epi32(_mm256_set1_epi32(gbk1[cand1 + i][1]), code2), 1);
        const __m256i g_code = asr15(_mm256_mullo_epi32(gain, tmp));
        const __m256i g2_pitch = _mm256_srli_epi32(_mm256_mullo_epi32(g_pitch, g_pitch), 15);
        const __m256i g2_code = _mm256_srli_epi32(_mm256_mullo_epi32(g_code, g_code), 15);
        const __m256i g_pit_cod = asr15(_mm256_mullo_epi32(g_code, g_pitch));

        __m256i unused;
        dist = add_saturating(mpy_32_16(coeff[0], coeff_lo[0], g2_pitch), mpy_32_16(coeff[1], coeff_lo[1], g_pitch),
                              unused);
        dist = add_saturating(dist, mpy_32_16(coeff[2], coeff_lo[2], g2_code), unused);
        dist = add_saturating(dist, mpy_32_16(coeff[3], coeff_lo[3], g_code), unused);
        dist = add_saturating(dist, mpy_32_16(coeff[4], coeff_lo[4], g_pit_cod), last_add);
        dist = _mm256_blendv_epi8(dist, max, skip);  // never below the starting MAX_32
        if (i == NCAN1 - 1)
            before_last = _mm256_min_epi32(best, _mm256_blend_epi32(dist, max, 0x80));
        const __m256i smaller = _mm256_cmpgt_epi32(best, dist);
        best = _mm256_blendv_epi8(best, dist, smaller);
        best_row = _mm256_blendv_epi8(best_row, _mm256_set1_epi32(i), smaller);
    }
    if (!_mm256_testz_si256(skipped_any, skipped_any)) note_tamed_pairs_skipped();

    alignas(32) int32_t d[8], row[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(d), best);
    _mm256_store_si256(reinterpret_cast<__m256i*>(row), best_row);
    *index1 = cand1;
    *index2 = cand2;
    int32_t min = MAX_32;
    int min_row = NCAN1;
    for (int j = 0; j < NCAN2; j++) {
        if (d[j] < min || (d[j] == min && d[j] < MAX_32 && row[j] < min_row)) {
            min = d[j];
            min_row = row[j];
            *index1 = static_cast<Word16>(cand1 + row[j]);
            *index2 = static_cast<Word16>(cand2 + j);
        }
    }

    if (lane(skip, 7) != 0) {
        overflow = 0;
        return;
    }
    __m256i m = _mm256_min_epi32(before_last, _mm256_permute2x128_si256(before_last, before_last, 0x01));
    m = _mm256_min_epi32(m, _mm256_shuffle_epi32(m, 0x4e));
    m = _mm256_min_epi32(m, _mm256_shuffle_epi32(m, 0xb1));
    const int64_t diff = int64_t{lane(dist, 7)} - _mm256_cvtsi256_si32(m);
    overflow = lane(last_add, 7) < 0 || diff < MIN_32;
}

}  // namespace brenvo
