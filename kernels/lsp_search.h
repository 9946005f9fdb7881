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
// Instruction-set files include only this header and their intrinsics.
#ifndef BRENVO_LSP_SEARCH_H
#define BRENVO_LSP_SEARCH_H

#include "g729a_types.h"

namespace brenvo {

Word16 lsp_pre_select_reference(const Word16* rbuf, const Word16 (*cb1)[M], Word32& overflow);
Word16 lsp_pre_select_scalar(const Word16* rbuf, const Word16 (*cb1)[M], Word32& overflow);
Word16 lsp_pre_select_avx2(const Word16* rbuf, const Word16 (*cb1)[M], Word32& overflow);
Word16 lsp_pre_select_neon(const Word16* rbuf, const Word16 (*cb1)[M], Word32& overflow);

// The cap of the first-stage sums of squares, 2^30.
constexpr uint32_t kLspDistanceCap = 1u << 30;

// A first-stage codebook with coefficients 2p and 2p + 1 of each row side by
// side, pair after pair: pair[p][i] holds cb1[i][2p] in its low and cb1[i][2p+1]
// in its high 16 bits, so one 32-bit lane of a multiply-add gives a row's two
// squares.
struct LspPairBook {
    uint32_t pair[M / 2][NC0];
};

// The pair layout of cb1: the shared one of the codec's own codebook, else
// written into scratch.
const LspPairBook& lsp_pair_book(const Word16 (*cb1)[M], LspPairBook& scratch);

// The flag the reference leaves after a search of cb1 for rbuf.
Word32 lsp_pre_select_flag(const Word16* rbuf, const Word16 (*cb1)[M]);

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
