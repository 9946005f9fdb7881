// Kernels of the encoder's per-subframe search (see KernelTable): the
// impulse-response correlation matrix, the backward-filtered target, the
// algebraic codebook search and the closed-loop pitch search, each in every
// version, plus the codebook layout and the exact helpers their fast
// versions share.
//
// Instruction-set files include only this header and their intrinsics: the
// helpers here have internal linkage, so no copy compiled with -mavx2 can
// stand in for the portable one at link time.
#ifndef BRENVO_SUBFRAME_SEARCH_H
#define BRENVO_SUBFRAME_SEARCH_H

#include "plain_arith.h"

namespace brenvo {

// ---- Correlation matrix of the impulse response (rr, RR_SIZE values) ----
void cor_h_reference(const Word16* H, Word16* rr, Word32& overflow);
void cor_h_scalar(const Word16* H, Word16* rr, Word32& overflow);
void cor_h_avx2(const Word16* H, Word16* rr, Word32& overflow);

// ---- Backward-filtered target D[i] = sum_{j>=i} X[j] h[j-i], scaled ----
void cor_h_x_reference(const Word16* h, const Word16* X, Word16* D, Word32& overflow);
void cor_h_x_scalar(const Word16* h, const Word16* X, Word16* D, Word32& overflow);
void cor_h_x_avx2(const Word16* h, const Word16* X, Word16* D, Word32& overflow);

// ---- Algebraic codebook search (D4i40_17_fast) ----
Word16 d4i40_17_fast_reference(Word16* dn, Word16* rr, const Word16* h, Word16* cod, Word16* y, Word16* sign,
                               Word32& overflow);
Word16 d4i40_17_fast_scalar(Word16* dn, Word16* rr, const Word16* h, Word16* cod, Word16* y, Word16* sign,
                            Word32& overflow);
Word16 d4i40_17_fast_avx2(Word16* dn, Word16* rr, const Word16* h, Word16* cod, Word16* y, Word16* sign,
                          Word32& overflow);

// ---- Gain quantizer: the search over the pre-selected rows ----
// Of rows cand1..cand1+3 of gbk1 and cand2..cand2+7 of gbk2 (pairs with a
// pitch part of 16383 or more skipped when tameflag is 1), the first pair
// with the smallest error given the five error terms coeff/coeff_lo (split
// form, coeff_lo 0..32767) and the predicted code gain gcode0; cand1, cand2
// when none is tried.
void gain_search_reference(const Word16* coeff, const Word16* coeff_lo, Word16 gcode0, Word16 cand1, Word16 cand2,
                           Word16 tameflag, Word16* index1, Word16* index2, Word32& overflow);
void gain_search_scalar(const Word16* coeff, const Word16* coeff_lo, Word16 gcode0, Word16 cand1, Word16 cand2,
                        Word16 tameflag, Word16* index1, Word16* index2, Word32& overflow);
void gain_search_avx2(const Word16* coeff, const Word16* coeff_lo, Word16 gcode0, Word16 cand1, Word16 cand2,
                      Word16 tameflag, Word16* index1, Word16* index2, Word32& overflow);
// Counts the rare path of tamed pairs skipped, for versions that skip
// several at once (defined in portable code).
void note_tamed_pairs_skipped();

// ---- encoder subframe search, round four ----
// The gain correlations: sums[k] = the chain acc[k] + L_mac(x[i], y[k][i]),
// i < 40, for k < count (2: G_pitch, 3: Corr_xy2), one chain after the other; overflow as they
// leave it (they only ever set it).
void gain_correlations_reference(const Word16* x, const Word16* const* y, const Word32* acc, int count, Word32* sums,
                                 Word32& overflow);
void gain_correlations_scalar(const Word16* x, const Word16* const* y, const Word32* acc, int count, Word32* sums,
                              Word32& overflow);
void gain_correlations_avx2(const Word16* x, const Word16* const* y, const Word32* acc, int count, Word32* sums,
                            Word32& overflow);
namespace acelp {

// rr layout: diagonals of tracks 0..4 (8 each), then the 8x8 blocks of the
// track pairs 01 02 03 04 12 13 14 23 24, row = position index on the first
// track, column = on the second. Tracks 3 and 4 share pulse 3.
constexpr int NB_POS = 8;  // positions per track
constexpr int STEP = 5;    // distance between positions of a track
constexpr int DIAG0 = 0;   // diagonal of track t starts at DIAG0 + 8 t
constexpr int BLK01 = 40;
constexpr int BLK02 = 104;
constexpr int BLK03 = 168;
constexpr int BLK04 = 232;
constexpr int BLK12 = 296;
constexpr int BLK13 = 360;
constexpr int BLK14 = 424;
constexpr int BLK23 = 488;
constexpr int BLK24 = 552;
static_assert(BLK24 + NB_POS * NB_POS == RR_SIZE, "rr layout");

struct CrossBlock {
    int a, b, start;  // tracks a < b
};
constexpr CrossBlock CROSS[] = {
    {0, 1, BLK01}, {0, 2, BLK02}, {0, 3, BLK03}, {0, 4, BLK04}, {1, 2, BLK12},
    {1, 3, BLK13}, {1, 4, BLK14}, {2, 3, BLK23}, {2, 4, BLK24},
};

// Element k of rr is extract_h of the chain sum_{m=0}^{n} 2 h[m] h[m+d]
// (h scaled); this gives its lag d and last term n.
struct RrTerm {
    int lag, last;
};
constexpr RrTerm rr_term(int k) {
    int pi = 0, pj = 0;
    if (k < BLK01) {
        pi = pj = k / NB_POS + STEP * (k % NB_POS);
    } else {
        for (const CrossBlock& blk : CROSS) {
            if (k >= blk.start && k < blk.start + NB_POS * NB_POS) {
                pi = blk.a + STEP * ((k - blk.start) / NB_POS);
                pj = blk.b + STEP * ((k - blk.start) % NB_POS);
            }
        }
    }
    return {pi > pj ? pi - pj : pj - pi, L_SUBFR - 1 - (pi > pj ? pi : pj)};
}

}  // namespace acelp

// Leading zero bits of x != 0.
static inline int leading_zeros(uint32_t x) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_clz(x);
#else
    int n = 0;
    for (; !(x & 0x80000000u); x <<= 1) n++;
    return n;
#endif
}

// Cor_h's scaling of H into h, with plain arithmetic: the energy's upper half
// above 32000 halves h, else h is shifted up by half the energy's
// normalisation. True when the scaled energy 2 sum h^2 is at most MAX_32:
// then |2 h[m] h[m+d]| <= h[m]^2 + h[m+d]^2 bounds every partial sum of every
// chain by that energy, no chain saturates (nor a single -32768 * -32768
// product), and the reference leaves the flag at 0 (its sub() on the energy
// writes 0, nothing after it saturates). After the shift up the bound always
// holds: the energy was below 2^(31 - 2k) before it.
static inline bool cor_h_scale(const Word16* H, Word16* h) {
    int64_t energy = 0;
    for (int i = 0; i < L_SUBFR; i++) energy += 2 * static_cast<int64_t>(H[i]) * H[i];
    const Word32 cor = energy > MAX_32 ? MAX_32 : static_cast<Word32>(energy);  // the L_mac chain's value
    if ((cor >> 16) > 32000) {
        int64_t scaled = 0;
        for (int i = 0; i < L_SUBFR; i++) {
            h[i] = static_cast<Word16>(H[i] >= 0 ? H[i] >> 1 : ~(~H[i] >> 1));
            scaled += 2 * static_cast<int32_t>(h[i]) * h[i];
        }
        return scaled <= MAX_32;
    }
    const int k = (cor == 0 ? 0 : leading_zeros(static_cast<uint32_t>(cor)) - 1) >> 1;  // norm_l / 2
    for (int i = 0; i < L_SUBFR; i++) h[i] = static_cast<Word16>(H[i] * (1 << k));
    return true;
}

// The gain correlations' bound (see products_bound): with |acc[k]| <= 1 and
// ex ey[k] < 2^60 every partial sum of chain k stays within 1 + 2 (2^30 - 1)
// = MAX_32, so no chain saturates and the flag stays as it is.
static inline bool gain_correlations_bound(int64_t ex, const int64_t* ey, const Word32* acc, int count) {
    for (int k = 0; k < count; k++)
        if (acc[k] < -1 || acc[k] > 1 || !detail::products_bound(ex, ey[k])) return false;
    return true;
}

// Cor_h_X's shift from the largest |y32[i]|: 18 - min(norm_l, 16).
static inline int cor_h_x_shift(uint32_t max) {
    const int norm = max == 0 ? 0 : leading_zeros(max) - 1;
    return 18 - (norm > 16 ? 16 : norm);
}

}  // namespace brenvo

#endif
