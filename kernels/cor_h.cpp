// Portable versions of the correlation matrix of the impulse response.
#include <array>

#include "operators.h"
#include "subframe_search.h"

namespace brenvo {

using namespace acelp;

namespace {

// Walks every chain of rr from the subframe end backwards: mac(cor, a, b)
// adds one product, upper(cor) is the element stored. Elements one step of 5
// apart along a diagonal share the prefix of their sums, so one running
// accumulator per chain gives the same additions in the same order as summing
// each element on its own, each product computed once.
template <typename Mac, typename Upper>
void walk_chains(const Word16* h, Word16* rr, Mac mac, Upper upper) {
    // Diagonals: after m+1 terms the sum is the element of position 39-m.
    Word32 cor = 0;
    for (int m = 0; m < L_SUBFR; m++) {
        const int p = L_SUBFR - 1 - m;
        cor = mac(cor, h[m], h[m]);
        rr[DIAG0 + NB_POS * (p % STEP) + p / STEP] = upper(cor);
    }

    for (const CrossBlock& blk : CROSS) {
        for (int off = -(NB_POS - 1); off <= NB_POS - 1; off++) {  // column - row
            const int dist = blk.b - blk.a + STEP * off;
            const int lag = dist < 0 ? -dist : dist;
            const int r_first = off < 0 ? -off : 0;
            const int r_last = off > 0 ? NB_POS - 1 - off : NB_POS - 1;
            cor = 0;
            int m = 0;
            for (int r = r_last; r >= r_first; r--) {
                const int pi = blk.a + STEP * r;
                const int pj = blk.b + STEP * (r + off);
                const int m_last = L_SUBFR - 1 - (pi > pj ? pi : pj);
                for (; m <= m_last; m++) cor = mac(cor, h[m], h[m + lag]);
                rr[blk.start + NB_POS * r + r + off] = upper(cor);
            }
        }
    }
}

}  // namespace

// rr elements are extract_h of sum_{m=0}^{39-max(i,j)} h[m] h[m+|i-j|], summed
// in increasing m, after h is scaled.
void cor_h_reference(const Word16* H, Word16* rr, Word32& overflow) {
    Operators op(overflow);
    Word16 i, k;
    Word16 h[L_SUBFR];
    Word32 cor;

    // Scale h so the energy uses the 16-bit range without overflowing.
    cor = 0;
    for (i = 0; i < L_SUBFR; i++) cor = op.L_mac(cor, H[i], H[i]);
    if (op.sub(op.extract_h(cor), 32000) > 0) {
        for (i = 0; i < L_SUBFR; i++) h[i] = op.shr(H[i], 1);
    } else {
        k = op.shr(op.norm_l(cor), 1);
        for (i = 0; i < L_SUBFR; i++) h[i] = op.shl(H[i], k);
    }

    walk_chains(
        h, rr, [&](Word32 c, Word16 a, Word16 b) { return op.L_mac(c, a, b); },
        [&](Word32 c) { return op.extract_h(c); });
    overflow = op.overflow_flag;
}

namespace {

// Where each rr element lies among the prefix sums S[last][lag] (row L_SUBFR).
constexpr std::array<int16_t, RR_SIZE> prefix_offsets() {
    std::array<int16_t, RR_SIZE> t{};
    for (int k = 0; k < RR_SIZE; k++) t[k] = static_cast<int16_t>(rr_term(k).last * L_SUBFR + rr_term(k).lag);
    return t;
}
constexpr std::array<int16_t, RR_SIZE> kPrefixOffsets = prefix_offsets();

}  // namespace

// Under cor_h_scale's bound no partial sum leaves 32 bits, so every chain is
// the prefix sum S[last][lag] = sum_{m=0}^{last} 2 h[m] h[m+lag], made once
// per lag (820 products) and read by the elements that end there.
void cor_h_scalar(const Word16* H, Word16* rr, Word32& overflow) {
    Word16 h[L_SUBFR];
    if (!cor_h_scale(H, h)) {
        cor_h_reference(H, rr, overflow);
        return;
    }
    int32_t S[L_SUBFR * L_SUBFR];
    for (int lag = 0; lag < L_SUBFR; lag++) {
        int32_t acc = 0;
        for (int m = 0; m + lag < L_SUBFR; m++) {
            acc += 2 * h[m] * h[m + lag];
            S[m * L_SUBFR + lag] = acc;
        }
    }
    for (int k = 0; k < RR_SIZE; k++) {
        const int32_t c = S[kPrefixOffsets[k]];
        rr[k] = static_cast<Word16>(c >= 0 ? c >> 16 : ~(~c >> 16));
    }
    overflow = 0;
}

}  // namespace brenvo
