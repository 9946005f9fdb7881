// The LSP quantizer's codebook searches in every version (see
// KernelTable::lsp_pre_select).
//
// First stage: the distance of row i is L_mac(L_mac(0, t0, t0), ...) over
// t_j = sub(rbuf[j], cb1[i][j]). Every product is >= 0, so the chain only
// grows: it saturates exactly when the plain sum 2 * sum t_j^2 passes MAX_32,
// and then stays at MAX_32. Fast versions therefore sum s = sum t_j^2 capped
// at 2^30 (2s > MAX_32 exactly when s >= 2^30): the capped sums order the
// rows as the chains do, and of equal ones the first row wins, as under the
// reference's strict comparison against the start value MAX_32. The flag
// the reference leaves is that of its last row alone (its first sub writes
// the flag; the comparisons of two non-negative distances cannot saturate),
// so fast versions run that row with the operators.
//
// Second stage, one half (coefficients lo..hi-1): with t = sub(buf[j],
// cb2[k][j]) and buf = sub(rbuf, row), the chain adds L_mult(mult(wegt[j], t),
// t). With every weight >= 0, mult(w, t) = floor(w t / 2^15) has the sign of t
// (or is 0) and cannot be -32768, so again every product is >= 0 and the same
// capped sums and first minimum apply; negative weights take the reference.
//
// Instruction-set files include only this header and their intrinsics.
#ifndef BRENVO_LSP_SEARCH_H
#define BRENVO_LSP_SEARCH_H

#include "g729a_types.h"

namespace brenvo {

Word16 lsp_pre_select_reference(const Word16* rbuf, const Word16 (*cb1)[M], Word32& overflow);
Word16 lsp_pre_select_scalar(const Word16* rbuf, const Word16 (*cb1)[M], Word32& overflow);
Word16 lsp_pre_select_avx2(const Word16* rbuf, const Word16 (*cb1)[M], Word32& overflow);
Word16 lsp_pre_select_neon(const Word16* rbuf, const Word16 (*cb1)[M], Word32& overflow);

Word16 lsp_select_half_reference(const Word16* rbuf, const Word16* row, const Word16* wegt, const Word16 (*cb2)[M],
                                 int lo, int hi, Word32& overflow);
Word16 lsp_select_half_scalar(const Word16* rbuf, const Word16* row, const Word16* wegt, const Word16 (*cb2)[M],
                              int lo, int hi, Word32& overflow);
Word16 lsp_select_half_avx2(const Word16* rbuf, const Word16* row, const Word16* wegt, const Word16 (*cb2)[M],
                            int lo, int hi, Word32& overflow);

// The cap of the sums of products, 2^30.
constexpr uint32_t kLspDistanceCap = 1u << 30;

// A first-stage codebook with coefficients 2p and 2p + 1 of each row side by
// side, pair after pair: pair[p][i] holds cb1[i][2p] in its low and cb1[i][2p+1]
// in its high 16 bits, so one 32-bit lane of a multiply-add gives a row's two
// squares.
struct LspPairBook {
    uint32_t pair[M / 2][NC0];
};

// A second-stage codebook in the same pair layout, per half: pairs 0..2 hold
// coefficients (0, 1), (2, 3), (4, none), pairs 3..5 hold (5, 6), (7, 8),
// (9, none); a missing coefficient is 0 (its weight is taken as 0 as well).
struct LspHalfBook {
    uint32_t pair[6][NC1];
};

// The coefficients of pair q of a half book, the second -1 where none.
static inline int lsp_half_first(int q) { return q < 3 ? 2 * q : 2 * q - 1; }
static inline int lsp_half_second(int q) { return q == 2 || q == 5 ? -1 : lsp_half_first(q) + 1; }

// The half layout of cb2: the shared one of the codec's own codebook, else
// written into scratch.
const LspHalfBook& lsp_half_book(const Word16 (*cb2)[M], LspHalfBook& scratch);

// The flag the reference leaves after a second-stage search.
Word32 lsp_select_half_flag(const Word16* rbuf, const Word16* row, const Word16* wegt, const Word16 (*cb2)[M], int lo,
                            int hi);

// The same, knowing the last row's capped sum: the flag is that of its last
// L_mac (the mult before it writes 0: no weight is negative, so it cannot
// saturate, nor can the product be -32768 times -32768), which saturates
// only when the chain passes MAX_32, so below the cap it is 0.
static inline Word32 lsp_select_half_flag(const Word16* rbuf, const Word16* row, const Word16* wegt,
                                          const Word16 (*cb2)[M], int lo, int hi, uint32_t last_sum) {
    return last_sum < kLspDistanceCap ? 0 : lsp_select_half_flag(rbuf, row, wegt, cb2, lo, hi);
}

// The pair layout of cb1: the shared one of the codec's own codebook, else
// written into scratch.
const LspPairBook& lsp_pair_book(const Word16 (*cb1)[M], LspPairBook& scratch);

// The flag the reference leaves after a search of cb1 for rbuf.
Word32 lsp_pre_select_flag(const Word16* rbuf, const Word16 (*cb1)[M]);

// The same, knowing the last row's capped sum: below 32767^2 no difference
// of that row saturated (a saturated one squares to 32767^2 at least), none
// is -32768, and the doubled chain stays below 2^31, so the flag its last
// sub wrote is 0 and nothing set it after.
static inline Word32 lsp_pre_select_flag(const Word16* rbuf, const Word16 (*cb1)[M], uint32_t last_sum) {
    return last_sum < uint32_t{MAX_16} * MAX_16 ? 0 : lsp_pre_select_flag(rbuf, cb1);
}

// (low, high) 16-bit values in one 32-bit word.
static inline uint32_t lsp_pair(Word16 low, Word16 high) {
    return static_cast<uint16_t>(low) | static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16;
}

// The row of SIMD lanes that each kept their smallest capped sum (value) and
// its first row (row): the smallest value, of equal ones the lowest row.
static inline Word16 lsp_first_minimum(const uint32_t* value, const uint32_t* row, int lanes) {
    uint32_t min = value[0], cand = row[0];
    for (int k = 1; k < lanes; k++)
        if (value[k] < min || (value[k] == min && row[k] < cand)) {
            min = value[k];
            cand = row[k];
        }
    return static_cast<Word16>(cand);
}

}  // namespace brenvo

#endif
