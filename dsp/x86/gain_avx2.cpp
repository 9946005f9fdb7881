// The gains family at AVX2.

#include <immintrin.h>

#include <cstdint>

#include "gain.h"
#include "tab_ld8a.h"
#include "x86/avx2.h"

namespace brenvo {

// ---- The gain correlations ----
// Gain correlations: each 40-value vector in three registers (the last with
// 8 zeros), 16 products per multiply-add, every chain in the same pass and
// the sums of all chains reduced together.

namespace {

struct Vector40 {
    __m256i v[3];
};

inline Vector40 load(const Word16* p) { return {{load40_avx2(p, 0), load40_avx2(p, 16), load40_avx2(p, 32)}}; }

// Squares in four 64-bit lanes: a multiply-add lane is at most 2^31
// (unsigned), so the lanes are widened before they are added; the third
// register's upper half is zero.
inline __m256i squares(const Vector40& a) {
    const __m256i p = _mm256_madd_epi16(a.v[0], a.v[0]), q = _mm256_madd_epi16(a.v[1], a.v[1]);
    const __m128i r = _mm256_castsi256_si128(_mm256_madd_epi16(a.v[2], a.v[2]));
    __m256i s = _mm256_add_epi64(_mm256_cvtepu32_epi64(_mm256_castsi256_si128(p)),
                                 _mm256_cvtepu32_epi64(_mm256_extracti128_si256(p, 1)));
    s = _mm256_add_epi64(s, _mm256_add_epi64(_mm256_cvtepu32_epi64(_mm256_castsi256_si128(q)),
                                             _mm256_cvtepu32_epi64(_mm256_extracti128_si256(q, 1))));
    return _mm256_add_epi64(s, _mm256_cvtepu32_epi64(r));
}

// Products in eight 32-bit lanes, added modulo 2^32: exact once the total
// fits 32 bits, as it does under the bound.
inline __m256i products(const Vector40& a, const Vector40& b) {
    return _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(a.v[0], b.v[0]), _mm256_madd_epi16(a.v[1], b.v[1])),
                            _mm256_madd_epi16(a.v[2], b.v[2]));
}

// The totals of two squares vectors: {a, b}.
inline void totals(__m256i a, __m256i b, int64_t* out) {
    const __m256i s = _mm256_add_epi64(_mm256_unpacklo_epi64(a, b), _mm256_unpackhi_epi64(a, b));
    const __m128i t = _mm_add_epi64(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
    out[0] = _mm_cvtsi128_si64(t);
    out[1] = _mm_extract_epi64(t, 1);
}

// N chains (1..3), unrolled.
template <int N>
void chains(const Word16* x, const Word16* const* y, const Word32* acc, Word32* sums, Word32& overflow) {
    const Vector40 vx = load(x);
    Vector40 vy[3];
    __m256i sq[4], xy[3];
    sq[0] = squares(vx);
    for (int k = 0; k < 3; k++) {
        vy[k] = load(y[k < N ? k : 0]);
        sq[k + 1] = k < N ? squares(vy[k]) : _mm256_setzero_si256();
        xy[k] = k < N ? products(vx, vy[k]) : _mm256_setzero_si256();
    }
    int64_t e[4];
    totals(sq[0], sq[1], e);
    totals(sq[2], sq[3], e + 2);
    if (!gain_correlations_bound(e[0], e + 1, acc, N)) {
        gain_correlations_reference(x, y, acc, N, sums, overflow);
        return;
    }
    // Lane totals of the three product vectors: {xy0, xy1, xy2, xy2}.
    const __m256i h = _mm256_hadd_epi32(_mm256_hadd_epi32(xy[0], xy[1]), _mm256_hadd_epi32(xy[2], xy[2]));
    const __m128i t = _mm_add_epi32(_mm256_castsi256_si128(h), _mm256_extracti128_si256(h, 1));
    alignas(16) int32_t total[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(total), t);
    for (int k = 0; k < N; k++) sums[k] = acc[k] + 2 * total[k];
}

}  // namespace

void gain_correlations_avx2(const Word16* x, const Word16* const* y, const Word32* acc, int count, Word32* sums,
                            Word32& overflow) {
    switch (count) {
        case 1: return chains<1>(x, y, acc, sums, overflow);
        case 2: return chains<2>(x, y, acc, sums, overflow);
        case 3: return chains<3>(x, y, acc, sums, overflow);
        default: return gain_correlations_reference(x, y, acc, count, sums, overflow);
    }
}

// ---- The search ----
// Gain quantizer search: the 8 rows of the second stage as lanes, the 4 rows
// of the first stage in turn.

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
    overflow = lane(last_add, 7) < 0 || comparison_saturates(diff);
}

// ---- Gain_predict ----
// Gain_predict: the codevector's energy of a whole subframe from vpmaddwd.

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

// ---- Dec_gain ----
// Dec_gain of a good subframe on the AVX2 Gain_predict.

void dec_gain_avx2(Word16 index, const Word16* code, int L_subfr, Word16* past_qua_en, Word16* gain_pit,
                   Word16* gain_cod, Word32& overflow) {
    dec_gain_with(gain_predict_avx2, index, code, L_subfr, past_qua_en, gain_pit, gain_cod, overflow);
}

}  // namespace brenvo
