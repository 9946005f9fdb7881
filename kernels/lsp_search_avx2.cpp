// First-stage LSP search, 8 rows per step: one saturating subtraction and
// one vpmaddwd give the rows' sums of two squares (read as unsigned: both
// -32768 make exactly 2^31), added and capped with an unsigned minimum.
#include <immintrin.h>

#include "lsp_search.h"

namespace brenvo {

Word16 lsp_pre_select_avx2(const Word16* rbuf, const Word16 (*cb1)[M], Word32& overflow) {
    LspPairBook scratch;
    const LspPairBook& book = lsp_pair_book(cb1, scratch);
    const __m256i cap = _mm256_set1_epi32(static_cast<int>(kLspDistanceCap));
    __m256i target[M / 2];
    for (int p = 0; p < M / 2; p++)
        target[p] = _mm256_set1_epi32(static_cast<int>(lsp_pair(rbuf[2 * p], rbuf[2 * p + 1])));

    // Per lane the smallest capped sum so far and the first row that has it.
    __m256i best = _mm256_set1_epi32(static_cast<int>(kLspDistanceCap + 1));
    __m256i best_row = _mm256_setzero_si256();
    __m256i row = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i eight = _mm256_set1_epi32(8);
    for (int i = 0; i < NC0; i += 8) {
        __m256i s = _mm256_setzero_si256();
        for (int p = 0; p < M / 2; p++) {
            const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&book.pair[p][i]));
            const __m256i t = _mm256_subs_epi16(target[p], c);
            s = _mm256_min_epu32(_mm256_add_epi32(s, _mm256_madd_epi16(t, t)), cap);
        }
        // Capped sums are below 2^31, so the signed comparison is exact.
        const __m256i smaller = _mm256_cmpgt_epi32(best, s);
        best = _mm256_blendv_epi8(best, s, smaller);
        best_row = _mm256_blendv_epi8(best_row, row, smaller);
        row = _mm256_add_epi32(row, eight);
    }

    alignas(32) uint32_t value[8], index[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(value), best);
    _mm256_store_si256(reinterpret_cast<__m256i*>(index), best_row);
    overflow = lsp_pre_select_flag(rbuf, cb1);
    return lsp_first_minimum(value, index, 8);
}

}  // namespace brenvo
