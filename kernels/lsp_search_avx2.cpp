// LSP codebook searches, 8 rows per step. First stage: one saturating
// subtraction and one vpmaddwd give the rows' sums of two squares (read as
// unsigned: both -32768 make exactly 2^31), added and capped with an unsigned
// minimum. Second stage: the same with the weighted factor mult(w, t) built
// from the high and low halves of w*t.
#include <immintrin.h>

#include "lsp_search.h"

namespace brenvo {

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
