// Portable versions of the LSP quantizer's codebook searches.
#include "lsp_search.h"

#include "operators.h"
#include "tab_ld8a.h"

namespace brenvo {

namespace {

// Distance of one first-stage row in the reference's operators.
Word32 pre_select_distance(Operators& op, const Word16* rbuf, const Word16* row) {
    Word32 L_tmp = 0;
    for (Word16 j = 0; j < M; j++) {
        // The subtraction saturates first, then L_mac adds twice the square: a difference of 3
        // adds 18.
        const Word16 tmp = op.sub(rbuf[j], row[j]);
        L_tmp = op.L_mac(L_tmp, tmp, tmp);
    }
    return L_tmp;
}

// The first row of the smallest distance(row), rows 0..rows-1, by the
// reference's strict comparison against a start value of MAX_32.
template <typename Distance>
Word16 nearest_row(Operators& op, Word16 rows, Distance distance) {
    // A distance saturated at MAX_32 is not below this start value, so if every row saturates the
    // index stays 0.
    Word32 L_dmin = MAX_32;
    Word16 index = 0;
    for (Word16 i = 0; i < rows; i++) {
        const Word32 L_dist = distance(i);
        if (op.L_sub(L_dist, L_dmin) < 0) {
            L_dmin = L_dist;
            index = i;
        }
    }
    return index;
}

// Weighted distance of one second-stage row over coefficients lo..hi-1, buf
// being the target minus the first-stage row, in the reference's operators.
Word32 select_half_distance(Operators& e, const Word16* buf, const Word16* wegt, const Word16* row, int lo,
                            int hi) {
    Word32 L_dist = 0;
    for (Word16 j = static_cast<Word16>(lo); j < hi; j++) {
        const Word16 tmp = e.sub(buf[j], row[j]);
        // The weight enters once, so the chain adds w*t*t rather than a squared weight. The mult
        // rounds towards minus infinity: weight 16384 with tmp -3 gives -2 and adds 12, while tmp
        // 3 gives 1 and adds 6.
        const Word16 tmp2 = e.mult(wegt[j], tmp);
        L_dist = e.L_mac(L_dist, tmp2, tmp);
    }
    return L_dist;
}

void fill_pair_book(const Word16 (*cb1)[M], LspPairBook& book) {
    // Rows become columns, so neighbouring rows of one pair lie next to each other in memory. The
    // loops write every entry, which matters because the book arrives uninitialised.
    for (int p = 0; p < M / 2; p++)
        for (int i = 0; i < NC0; i++) book.pair[p][i] = lsp_pair(cb1[i][2 * p], cb1[i][2 * p + 1]);
}

void fill_half_book(const Word16 (*cb2)[M], LspHalfBook& book) {
    for (int q = 0; q < 6; q++) {
        // A second of -1 is no valid column, so it has to be tested before cb2 is indexed.
        const int first = lsp_half_first(q), second = lsp_half_second(q);
        for (int k = 0; k < NC1; k++)
            book.pair[q][k] = lsp_pair(cb2[k][first], second < 0 ? Word16{0} : cb2[k][second]);
    }
}

// The layout of the codec's own codebook, made once, or that of another one
// written into scratch.
template <typename Book>
const Book& shared_or_filled(const Word16 (*cb)[M], const Word16 (*codec)[M], Book& scratch,
                             void (*fill)(const Word16 (*)[M], Book&)) {
    // There is one such object per Book type, built on the first call even when cb is another
    // codebook. It keeps the codec and fill of that call, so all callers with the same Book type
    // must pass the same two.
    static const Book standard = [&] {
        Book book;
        fill(codec, book);
        return book;
    }();
    // The match is by address: a copy of the codec's table with equal values is still laid out
    // into scratch. In that case the returned reference lives only as long as the caller's
    // scratch.
    if (cb == codec) return standard;
    fill(cb, scratch);
    return scratch;
}

}  // namespace

Word16 lsp_pre_select_reference(const Word16* rbuf, const Word16 (*cb1)[M], Word32& overflow) {
    Operators op(overflow);
    // The lambda shares op with the comparisons in nearest_row, so all operators act on one flag
    // in the reference's order.
    const Word16 cand = nearest_row(op, NC0, [&](Word16 i) { return pre_select_distance(op, rbuf, cb1[i]); });
    overflow = op.overflow_flag;
    return cand;
}

Word16 lsp_select_half_reference(const Word16* rbuf, const Word16* row, const Word16* wegt, const Word16 (*cb2)[M],
                                 int lo, int hi, Word32& overflow) {
    Operators e(overflow);
    // Only entries lo..hi-1 are filled, and the distance reads the same range.
    Word16 buf[M];
    for (Word16 j = static_cast<Word16>(lo); j < hi; j++) buf[j] = e.sub(rbuf[j], row[j]);

    const Word16 index =
        nearest_row(e, NC1, [&](Word16 k) { return select_half_distance(e, buf, wegt, cb2[k], lo, hi); });
    overflow = e.overflow_flag;
    return index;
}

Word16 lsp_select_half_scalar(const Word16* rbuf, const Word16* row, const Word16* wegt, const Word16 (*cb2)[M],
                              int lo, int hi, Word32& overflow) {
    int32_t buf[M];
    for (int j = lo; j < hi; j++) {
        // This runs before anything is written to overflow, so the reference still starts from the
        // caller's flag.
        if (wegt[j] < 0) return lsp_select_half_reference(rbuf, row, wegt, cb2, lo, hi, overflow);
        // Clamping here and again after the codebook subtraction keeps both saturations: 30000 -
        // (-10000) becomes 32767, and taking off 10000 more leaves 22767, not 30000.
        buf[j] = detail::clamp16(rbuf[j] - row[j]);
    }
    uint32_t best = kLspDistanceCap + 1;  // above every capped sum: row 0 is taken
    // Declared outside the loop because the last row's sum is needed for the flag afterwards.
    uint32_t capped = 0;
    Word16 index = 0;
    for (int k = 0; k < NC1; k++) {
        // Each term stays below 2^30, but five of them can pass 2^32, so the sum is 64 bits wide
        // and is capped once per row.
        uint64_t s = 0;
        for (int j = lo; j < hi; j++) {
            const int32_t t = detail::clamp16(buf[j] - cb2[k][j]);
            const int32_t p = wegt[j] * t;
            s += static_cast<uint32_t>(t * detail::asr(p, 15));
        }
        capped = s < kLspDistanceCap ? static_cast<uint32_t>(s) : kLspDistanceCap;
        if (capped < best) {
            best = capped;
            index = static_cast<Word16>(k);
        }
    }
    overflow = lsp_select_half_flag(rbuf, row, wegt, cb2, lo, hi, capped);
    return index;
}

const LspHalfBook& lsp_half_book(const Word16 (*cb2)[M], LspHalfBook& scratch) {
    return shared_or_filled(cb2, lspcb2, scratch, fill_half_book);
}

// The last row's operators alone: its first sub writes the flag, and the
// comparison of two non-negative distances cannot saturate.
Word32 lsp_select_half_flag(const Word16* rbuf, const Word16* row, const Word16* wegt, const Word16 (*cb2)[M], int lo,
                            int hi) {
    Operators e(0);
    Word16 buf[M];
    for (Word16 j = static_cast<Word16>(lo); j < hi; j++) buf[j] = e.sub(rbuf[j], row[j]);
    // Run only for its effect on the flag; the distance itself is dropped.
    select_half_distance(e, buf, wegt, cb2[NC1 - 1], lo, hi);
    return e.overflow_flag;
}

Word16 lsp_pre_select_scalar(const Word16* rbuf, const Word16 (*cb1)[M], Word32& overflow) {
    // Must outlive book, which refers to it when cb1 is not the codec's table.
    LspPairBook scratch;
    const LspPairBook& book = lsp_pair_book(cb1, scratch);
    // Sign-extends the low 16 bits: 0xfffe gives 65534 - 65536 = -2.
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
            // At most 2^30 from the capped sum plus 2^30 for each square, so 32 bits unsigned
            // cannot wrap. Capping after each pair loses nothing, since the sums only grow.
            const uint32_t sum = s[i] + square(r0 - half(c)) + square(r1 - half(c >> 16));
            s[i] = sum < kLspDistanceCap ? sum : kLspDistanceCap;
        }
    }
    // When all sums are equal, even all at the cap, row 0 stays, as in the reference.
    Word16 cand = 0;
    for (int i = 1; i < NC0; i++)
        if (s[i] < s[cand]) cand = static_cast<Word16>(i);
    overflow = lsp_pre_select_flag(rbuf, cb1, s[NC0 - 1]);
    return cand;
}

const LspPairBook& lsp_pair_book(const Word16 (*cb1)[M], LspPairBook& scratch) {
    return shared_or_filled(cb1, lspcb1, scratch, fill_pair_book);
}

Word32 lsp_pre_select_flag(const Word16* rbuf, const Word16 (*cb1)[M]) {
    Operators op(0);
    pre_select_distance(op, rbuf, cb1[NC0 - 1]);
    return op.overflow_flag;
}

}  // namespace brenvo
