// Portable versions of the LSP quantizer's codebook searches.
#include "lsp_search.h"

#include "operator_context.h"
#include "tab_ld8a.h"

namespace brenvo {

namespace {

// Distance of one first-stage row in the reference's operators.
Word32 pre_select_distance(OperatorContext& op, const Word16* rbuf, const Word16* row) {
    Word32 L_tmp = 0;
    for (Word16 j = 0; j < M; j++) {
        const Word16 tmp = op.sub(rbuf[j], row[j]);
        L_tmp = op.L_mac(L_tmp, tmp, tmp);
    }
    return L_tmp;
}

void fill_pair_book(const Word16 (*cb1)[M], LspPairBook& book) {
    for (int p = 0; p < M / 2; p++)
        for (int i = 0; i < NC0; i++) book.pair[p][i] = lsp_pair(cb1[i][2 * p], cb1[i][2 * p + 1]);
}

}  // namespace

Word16 lsp_pre_select_reference(const Word16* rbuf, const Word16 (*cb1)[M], Word32& overflow) {
    OperatorContext op(overflow);
    Word32 L_dmin = MAX_32;
    Word16 cand = 0;
    for (Word16 i = 0; i < NC0; i++) {
        const Word32 L_tmp = pre_select_distance(op, rbuf, cb1[i]);
        if (op.L_sub(L_tmp, L_dmin) < 0) {
            L_dmin = L_tmp;
            cand = i;
        }
    }
    overflow = op.overflow_flag;
    return cand;
}

Word16 lsp_pre_select_scalar(const Word16* rbuf, const Word16 (*cb1)[M], Word32& overflow) {
    LspPairBook scratch;
    const LspPairBook& book = lsp_pair_book(cb1, scratch);
    auto half = [](uint32_t c) { return static_cast<int32_t>(c & 0xffff) - static_cast<int32_t>((c & 0x8000) << 1); };
    auto square = [](int32_t t) {
        t = t > MAX_16 ? MAX_16 : t < MIN_16 ? MIN_16 : t;
        return static_cast<uint32_t>(t * t);
    };
    // Column by column over all rows: capped sums of squares.
    uint32_t s[NC0] = {};
    for (int p = 0; p < M / 2; p++) {
        const int32_t r0 = rbuf[2 * p], r1 = rbuf[2 * p + 1];
        for (int i = 0; i < NC0; i++) {
            const uint32_t c = book.pair[p][i];
            const uint32_t sum = s[i] + square(r0 - half(c)) + square(r1 - half(c >> 16));
            s[i] = sum < kLspDistanceCap ? sum : kLspDistanceCap;
        }
    }
    Word16 cand = 0;
    for (int i = 1; i < NC0; i++)
        if (s[i] < s[cand]) cand = static_cast<Word16>(i);
    overflow = lsp_pre_select_flag(rbuf, cb1);
    return cand;
}

const LspPairBook& lsp_pair_book(const Word16 (*cb1)[M], LspPairBook& scratch) {
    static const LspPairBook standard = [] {
        LspPairBook book;
        fill_pair_book(lspcb1, book);
        return book;
    }();
    if (cb1 == lspcb1) return standard;
    fill_pair_book(cb1, scratch);
    return scratch;
}

Word32 lsp_pre_select_flag(const Word16* rbuf, const Word16 (*cb1)[M]) {
    OperatorContext op(0);
    pre_select_distance(op, rbuf, cb1[NC0 - 1]);
    return op.overflow_flag;
}

}  // namespace brenvo
