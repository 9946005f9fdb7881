// The LSP family at AVX2.

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "lsp.h"
#include "tab_ld8a.h"

namespace brenvo {

// ---- Int_qlpc ----
// Int_qlpc: the four LSP polynomials of a frame (both subframes, both
// halves) side by side in the four 32-bit lanes of one register.

namespace {

// The ten LSPs of a vector as lanes of 16 bits (eight) and the last two.
struct LspHalves {
    __m128i first8, last2;
};

LspHalves load_lsp(const Word16* lsp) {
    int32_t tail;
    std::memcpy(&tail, lsp + 8, sizeof tail);
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(lsp)), _mm_cvtsi32_si128(tail)};
}

}  // namespace

// As lsp_pol_scalar, lane by lane: lane 0 the even LSPs of the mean vector,
// lane 1 its odd ones, lanes 2 and 3 those of lsp_new. The scalar proof holds
// in 32 bits: with every coefficient in [-2^29, 2^29) the product (f >> 1) q
// >> 15 is hi q + ((lo q) >> 15) with hi = f >> 16 (|hi q| <= 2^28) and lo =
// (f >> 1) & 0x7fff, and f[k] + f[k-2] - 4 t stays in [-2^31, 2^31). So the
// first coefficient out of range is computed exactly and caught; later ones
// may wrap, but then int_qlpc_scalar (with its fallbacks) gives the result.
// The folded sums then stay within [-2^31, 2^31) and only their low 16 bits
// after the shift by 13 are kept, which a wrap of the rounding add leaves
// as they are. All in range: no operator saturated and the last ones wrote 0.
void int_qlpc_avx2(const Word16* lsp_old, const Word16* lsp_new, Word16* Az, Word32& overflow) {
    const LspHalves n = load_lsp(lsp_new), o = load_lsp(lsp_old);
    const __m128i mean8 = _mm_add_epi16(_mm_srai_epi16(n.first8, 1), _mm_srai_epi16(o.first8, 1));
    const __m128i mean2 = _mm_add_epi16(_mm_srai_epi16(n.last2, 1), _mm_srai_epi16(o.last2, 1));
    const __m128i pairs03 = _mm_unpacklo_epi32(mean8, n.first8);  // m0 m1 n0 n1 m2 m3 n2 n3
    const __m128i pairs47 = _mm_unpackhi_epi32(mean8, n.first8);  // m4 m5 n4 n5 m6 m7 n6 n7
    const __m128i q[5] = {_mm_cvtepi16_epi32(pairs03), _mm_cvtepi16_epi32(_mm_srli_si128(pairs03, 8)),
                          _mm_cvtepi16_epi32(pairs47), _mm_cvtepi16_epi32(_mm_srli_si128(pairs47, 8)),
                          _mm_cvtepi16_epi32(_mm_unpacklo_epi32(mean2, n.last2))};

    const __m128i low15 = _mm_set1_epi32(0x7fff), bias = _mm_set1_epi32(1 << 29);
    __m128i spread = _mm_setzero_si128();  // OR of (coefficient + 2^29): below 2^30 while all are in range
    const auto step = [&](__m128i fk, __m128i fk1, __m128i fk2, __m128i qv) {
        const __m128i half = _mm_srai_epi32(fk1, 1);
        const __m128i t = _mm_add_epi32(_mm_mullo_epi32(_mm_srai_epi32(half, 15), qv),
                                        _mm_srai_epi32(_mm_mullo_epi32(_mm_and_si128(half, low15), qv), 15));
        const __m128i r = _mm_sub_epi32(_mm_add_epi32(fk, fk2), _mm_slli_epi32(t, 2));
        spread = _mm_or_si128(spread, _mm_add_epi32(r, bias));
        return r;
    };
    const auto less_2q = [](__m128i f1, __m128i qv) { return _mm_sub_epi32(f1, _mm_slli_epi32(qv, 10)); };
    const __m128i g0 = _mm_set1_epi32(1 << 24);
    __m128i g1 = less_2q(_mm_setzero_si128(), q[0]);
    __m128i g2 = step(g0, g1, g0, q[1]);
    g1 = less_2q(g1, q[1]);
    __m128i g3 = step(g1, g2, g1, q[2]);
    g2 = step(g2, g1, g0, q[2]);
    g1 = less_2q(g1, q[2]);
    __m128i g4 = step(g2, g3, g2, q[3]);
    g3 = step(g3, g2, g1, q[3]);
    g2 = step(g2, g1, g0, q[3]);
    g1 = less_2q(g1, q[3]);
    const __m128i g5 = step(g3, g4, g3, q[4]);
    g4 = step(g4, g3, g2, q[4]);
    g3 = step(g3, g2, g1, q[4]);
    g2 = step(g2, g1, g0, q[4]);
    g1 = less_2q(g1, q[4]);
    if (!_mm_testz_si128(spread, _mm_set1_epi32(static_cast<int32_t>(0xc0000000u)))) {
        int_qlpc_scalar(lsp_old, lsp_new, Az, overflow);
        return;
    }

    // F1 (1 + z^-1) in lanes 0 and 2, F2 (1 - z^-1) in lanes 1 and 3; then
    // lanes [f1 + f2, f1 - f2, ...] rounded: a[i], a[11-i] of both vectors.
    const __m128i g[6] = {g0, g1, g2, g3, g4, g5};
    const __m128i alternate = _mm_setr_epi32(1, -1, 1, -1), rounding = _mm_set1_epi32(4096);
    Az[0] = 4096;
    Az[MP1] = 4096;
    for (int i = 1; i <= 5; i++) {
        const __m128i d = _mm_add_epi32(g[i], _mm_sign_epi32(g[i - 1], alternate));
        const __m128i v = _mm_add_epi32(_mm_sign_epi32(d, alternate), _mm_shuffle_epi32(d, _MM_SHUFFLE(2, 3, 0, 1)));
        const __m128i a = _mm_srai_epi32(_mm_add_epi32(v, rounding), 13);
        Az[i] = static_cast<Word16>(_mm_extract_epi16(a, 0));
        Az[11 - i] = static_cast<Word16>(_mm_extract_epi16(a, 2));
        Az[MP1 + i] = static_cast<Word16>(_mm_extract_epi16(a, 4));
        Az[MP1 + 11 - i] = static_cast<Word16>(_mm_extract_epi16(a, 6));
    }
    overflow = 0;
}

// ---- The decoding ----
// The decoder's LSP decoding: the MA prediction by vpmaddwd over pairs of
// terms, and Lsf_lsp2 with its table look-ups gathered.

namespace {

// The ten values of a vector as eight 16-bit lanes and the last two.
__m128i low8(const Word16* v) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(v)); }
__m128i last2(const Word16* v) {
    int32_t pair;
    std::memcpy(&pair, v + 8, sizeof pair);
    return _mm_cvtsi32_si128(pair);
}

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
// (checked with the codevector's bounds), so each vpmaddwd pair and the sum
// of the three stay within 32 bits, and the results within 16 (vpackssdw keeps them). In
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

// ---- The quantizer's searches ----
// LSP codebook searches, 8 rows per step. First stage: one saturating
// subtraction and one vpmaddwd give the rows' sums of two squares (read as
// unsigned: both -32768 make exactly 2^31), added and capped with an unsigned
// minimum. Second stage: the same with the weighted factor mult(w, t) built
// from the high and low halves of w*t.

namespace {

// Per lane the smallest capped sum so far and the first row that has it.
struct FirstMinimum {
    __m256i best = _mm256_set1_epi32(static_cast<int>(kLspDistanceCap + 1));
    __m256i best_row = _mm256_setzero_si256();
    __m256i row = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i last = _mm256_setzero_si256();

    // The capped sums of the next 8 rows.
    void take(__m256i s) {
        last = s;
        // Capped sums are below 2^31, so the signed comparison is exact.
        const __m256i smaller = _mm256_cmpgt_epi32(best, s);
        best = _mm256_blendv_epi8(best, s, smaller);
        best_row = _mm256_blendv_epi8(best_row, row, smaller);
        row = _mm256_add_epi32(row, _mm256_set1_epi32(8));
    }

    Word16 index() const {
        alignas(32) uint32_t value[8], index[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(value), best);
        _mm256_store_si256(reinterpret_cast<__m256i*>(index), best_row);
        return lsp_first_minimum(value, index, 8);
    }

    // The capped sum of the last row taken.
    uint32_t last_sum() const { return static_cast<uint32_t>(_mm256_extract_epi32(last, 7)); }
};

// s + a*b per pair of 16-bit lanes, capped at 2^30 (both sums below 2^31).
__m256i add_capped(__m256i s, __m256i a, __m256i b) {
    return _mm256_min_epu32(_mm256_add_epi32(s, _mm256_madd_epi16(a, b)),
                            _mm256_set1_epi32(static_cast<int>(kLspDistanceCap)));
}

}  // namespace

Word16 lsp_pre_select_avx2(const Word16* rbuf, const Word16 (*cb1)[M], Word32& overflow) {
    LspPairBook scratch;
    const LspPairBook& book = lsp_pair_book(cb1, scratch);
    __m256i target[M / 2];
    for (int p = 0; p < M / 2; p++)
        target[p] = _mm256_set1_epi32(static_cast<int>(lsp_pair(rbuf[2 * p], rbuf[2 * p + 1])));

    FirstMinimum first;
#pragma GCC unroll 2
    for (int i = 0; i < NC0; i += 8) {
        __m256i s = _mm256_setzero_si256();
#pragma GCC unroll 5
        for (int p = 0; p < M / 2; p++) {
            const __m256i t = _mm256_subs_epi16(
                target[p], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&book.pair[p][i])));
            s = add_capped(s, t, t);
        }
        first.take(s);
    }
    overflow = lsp_pre_select_flag(rbuf, cb1, first.last_sum());
    return first.index();
}

Word16 lsp_select_half_avx2(const Word16* rbuf, const Word16* row, const Word16* wegt, const Word16 (*cb2)[M],
                            int lo, int hi, Word32& overflow) {
    if (!((lo == 0 && hi == NC) || (lo == NC && hi == M))) return lsp_select_half_scalar(rbuf, row, wegt, cb2, lo, hi, overflow);
    for (int j = lo; j < hi; j++)
        if (wegt[j] < 0) return lsp_select_half_reference(rbuf, row, wegt, cb2, lo, hi, overflow);
    LspHalfBook scratch;
    const LspHalfBook& book = lsp_half_book(cb2, scratch);

    // Per pair: the target buf = sub(rbuf, row) and the weights (0 where no coefficient).
    __m256i target[3], weight[3];
    for (int p = 0; p < 3; p++) {
        const int first = lsp_half_first(lo / NC * 3 + p), second = lsp_half_second(lo / NC * 3 + p);
        auto buf = [&](int j) {
            const int32_t d = static_cast<int32_t>(rbuf[j]) - row[j];
            return static_cast<Word16>(d > MAX_16 ? MAX_16 : d < MIN_16 ? MIN_16 : d);
        };
        target[p] = _mm256_set1_epi32(static_cast<int>(lsp_pair(buf(first), second < 0 ? Word16{0} : buf(second))));
        weight[p] = _mm256_set1_epi32(static_cast<int>(lsp_pair(wegt[first], second < 0 ? Word16{0} : wegt[second])));
    }

    FirstMinimum first;
#pragma GCC unroll 4
    for (int k = 0; k < NC1; k += 8) {
        __m256i s = _mm256_setzero_si256();
#pragma GCC unroll 3
        for (int p = 0; p < 3; p++) {
            const __m256i t = _mm256_subs_epi16(
                target[p], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&book.pair[lo / NC * 3 + p][k])));
            // mult(w, t) = floor(w t / 2^15): the high half doubled and the top bit of the low half.
            const __m256i u = _mm256_or_si256(_mm256_slli_epi16(_mm256_mulhi_epi16(weight[p], t), 1),
                                              _mm256_srli_epi16(_mm256_mullo_epi16(weight[p], t), 15));
            s = add_capped(s, u, t);
        }
        first.take(s);
    }
    overflow = lsp_select_half_flag(rbuf, row, wegt, cb2, lo, hi, first.last_sum());
    return first.index();
}

}  // namespace brenvo
