// The LSP family at NEON.

#include <arm_neon.h>

#include "lsp.h"

namespace brenvo {

// ---- The quantizer's searches ----
// First-stage LSP search, 4 rows per step: a saturating subtraction, widening
// squares and a pairwise add give the rows' sums of two squares (unsigned:
// at most 2^31), added and capped with an unsigned minimum.

Word16 lsp_pre_select_neon(const Word16* rbuf, const Word16 (*cb1)[M], Word32& overflow) {
    LspPairBook scratch;
    const LspPairBook& book = lsp_pair_book(cb1, scratch);
    const uint32x4_t cap = vdupq_n_u32(kLspDistanceCap);
    int16x8_t target[M / 2];
    for (int p = 0; p < M / 2; p++)
        target[p] = vreinterpretq_s16_u32(vdupq_n_u32(lsp_pair(rbuf[2 * p], rbuf[2 * p + 1])));

    // Per lane the smallest capped sum so far and the first row that has it.
    uint32x4_t best = vdupq_n_u32(kLspDistanceCap + 1);
    uint32x4_t best_row = vdupq_n_u32(0);
    const uint32_t first_rows[4] = {0, 1, 2, 3};
    uint32x4_t row = vld1q_u32(first_rows);
    for (int i = 0; i < NC0; i += 4) {
        uint32x4_t s = vdupq_n_u32(0);
        for (int p = 0; p < M / 2; p++) {
            const int16x8_t c = vreinterpretq_s16_u32(vld1q_u32(&book.pair[p][i]));
            const int16x8_t t = vqsubq_s16(target[p], c);
            const uint32x4_t lo = vreinterpretq_u32_s32(vmull_s16(vget_low_s16(t), vget_low_s16(t)));
            const uint32x4_t hi = vreinterpretq_u32_s32(vmull_high_s16(t, t));
            s = vminq_u32(vaddq_u32(s, vpaddq_u32(lo, hi)), cap);
        }
        const uint32x4_t smaller = vcltq_u32(s, best);
        best = vbslq_u32(smaller, s, best);
        best_row = vbslq_u32(smaller, row, best_row);
        row = vaddq_u32(row, vdupq_n_u32(4));
    }

    uint32_t value[4], index[4];
    vst1q_u32(value, best);
    vst1q_u32(index, best_row);
    overflow = lsp_pre_select_flag(rbuf, cb1);
    return lsp_first_minimum(value, index, 4);
}

}  // namespace brenvo
