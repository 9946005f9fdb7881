// Fixed (algebraic) codebook: four signed unit pulses on five interleaved
// tracks of 8 positions, found by a depth-first search over 320 pulse pairs.
//
// rr layout (616 values): diagonals of tracks 0..4 (8 each), then the 8x8
// blocks of track pairs 01 02 03 04 12 13 14 23 24, row = position index on
// the first track, column = on the second. Tracks 3 and 4 share pulse 3
// (dsp/acelp.h names the blocks).
//
// The correlation matrix and the search are stated here operator by operator
// (the reference versions of the DSP layer's algebraic codebook family); the
// members call the process's chosen versions.
#include "G729AEncoder.h"

namespace brenvo {

using namespace acelp;
using codebook::BlockView;

// Sharpens h by the pitch comb, searches, then sharpens the codevector alike.
// y is built from the sharpened h, so it needs no further sharpening.
Word16 G729AEncoder::ACELP_Code_A(const Word16 x[], Word16 h[], Word16 T0, Word16 pitch_sharp,
                                  Word16 code[], Word16 y[], Word16* sign) {
    Word16 index, sharp_q15;
    Word16 Dn[L_SUBFR];
    Word16 rr[RR_SIZE];

    sharp_q15 = shl(pitch_sharp, 1);  // Q14 -> Q15

    Pitch_sharpen(h, T0, sharp_q15);

    Cor_h(h, rr);
    Cor_h_X(h, x, Dn);
    index = D4i40_17_fast(Dn, rr, h, code, y, sign);

    Pitch_sharpen(code, T0, sharp_q15);
    return index;
}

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

void G729AEncoder::Cor_h(const Word16* H, Word16* rr) { dsp().acelp.cor_h(H, rr, overflow_flag); }

// dn and rr are rewritten: dn to magnitudes, rr to carry the pulse-sign products.
// A candidate wins only on a strictly larger ratio sq/alp (cross-multiplied),
// so of equal ratios the earlier one stays.
Word16 d4i40_17_fast_reference(Word16* dn, Word16* rr, const Word16* h, Word16* cod, Word16* y,
                                Word16* sign, Word32& overflow) {
    Operators op(overflow);
    Word16 i, j, k, ix, iy, ps, sq, alp, sq2, alp_16, psk, alpk, s, q3, index;
    Word16 ip[4];
    Word16 sign_dn[L_SUBFR], sign_dn_inv[L_SUBFR];
    Word16 g[4];

    const Word16* diag[5];
    for (k = 0; k < 5; k++) diag[k] = &rr[DIAG0 + NB_POS * k];

    // Signs of dn; from here on dn holds magnitudes.
    for (i = 0; i < L_SUBFR; i++) {
        if (dn[i] >= 0) {
            sign_dn[i] = MAX_16;
            sign_dn_inv[i] = MIN_16;
        } else {
            sign_dn[i] = MIN_16;
            sign_dn_inv[i] = MAX_16;
            dn[i] = op.negate(dn[i]);
        }
    }

    // Each cross element takes the product of its two positions' signs.
    for (const CrossBlock& blk : CROSS) {
        Word16* p = &rr[blk.start];
        for (int r = 0; r < NB_POS; r++) {
            const int pa = blk.a + STEP * r;
            const Word16* v = sign_dn[pa] >= 0 ? sign_dn : sign_dn_inv;
            for (int c = 0; c < NB_POS; c++, p++) *p = op.mult(*p, v[blk.b + STEP * c]);
        }
    }

    auto accepts = [&](Word16 ps_new, Word32 alp_new, Word16 sq_cur, Word16 alp_cur) {
        sq2 = op.mult(ps_new, ps_new);
        alp_16 = op.round(alp_new);
        return op.L_msu(op.L_mult(alp_cur, sq2), sq_cur, alp_16) > 0;
    };

    // Two pulses on tracks tp (its two strongest positions only) and tq (all 8);
    // cross(a, b) is the element of positions a on tp and b on tq.
    // Leaves the best pair in (ix, iy) and its sq, ps, alp.
    auto search_pair = [&](Word16 tp, Word16 tq, BlockView cross) {
        Word16 prev = -1;
        sq = -1;
        alp = 1;
        ix = tp;  // kept only if no candidate is accepted (degenerate h)
        iy = tq;
        for (int pass = 0; pass < 2; pass++) {
            // Strongest tp position other than the first pass's; first maximum wins.
            Word16 i0 = tp, mx = -1;
            for (Word16 p = tp; p < L_SUBFR; p = static_cast<Word16>(p + STEP)) {
                if (op.sub(dn[p], mx) > 0 && p != prev) {
                    mx = dn[p];
                    i0 = p;
                }
            }
            prev = i0;
            const Word16 ps1 = dn[i0];
            const Word32 alp1 = op.L_mult(diag[tp][i0 / STEP], 8192);
            for (Word16 i1 = tq; i1 < L_SUBFR; i1 = static_cast<Word16>(i1 + STEP)) {
                const Word16 ps2 = op.add(ps1, dn[i1]);
                Word32 alp2 = op.L_mac(alp1, cross.at(i0 / STEP, i1 / STEP), 16384);
                alp2 = op.L_mac(alp2, diag[tq][i1 / STEP], 8192);
                if (accepts(ps2, alp2, sq, alp)) {
                    sq = sq2;
                    ps = ps2;
                    alp = alp_16;
                    ix = i0;
                    iy = i1;
                }
            }
        }
    };

    // Two more pulses on tracks ta (outer loop) and tb (inner loop) given pulses
    // at f0 and f1. The *_f0 / *_f1 views give the element of a position on ta
    // or tb (row) and the fixed pulse (column); ab the element of ta and tb.
    auto search_rest = [&](Word16 f0, Word16 f1, Word16 ta, Word16 tb, BlockView a_f0,
                           BlockView a_f1, BlockView b_f0, BlockView b_f1, BlockView ab) {
        const Word16 ps0 = ps;
        const Word32 alp0 = op.L_mult(alp, 8192);
        sq = -1;
        alp = 1;
        ix = ta;
        iy = tb;
        // Energy terms of the inner pulse, gathered once.
        Word16 tmp_vect[NB_POS];
        for (int c = 0; c < NB_POS; c++) {
            Word32 t = op.L_mult(b_f0.at(c, f0 / STEP), 8192);
            t = op.L_mac(t, b_f1.at(c, f1 / STEP), 8192);
            t = op.L_mac(t, diag[tb][c], 4096);
            tmp_vect[c] = op.round(t);
        }
        for (Word16 i2 = ta; i2 < L_SUBFR; i2 = static_cast<Word16>(i2 + STEP)) {
            const int ra = i2 / STEP;
            const Word16 ps1 = op.add(ps0, dn[i2]);
            Word32 alp1 = op.L_mac(alp0, a_f0.at(ra, f0 / STEP), 4096);
            alp1 = op.L_mac(alp1, a_f1.at(ra, f1 / STEP), 4096);
            alp1 = op.L_mac(alp1, diag[ta][ra], 2048);
            for (Word16 i3 = tb; i3 < L_SUBFR; i3 = static_cast<Word16>(i3 + STEP)) {
                const int rb = i3 / STEP;
                const Word16 ps2 = op.add(ps1, dn[i3]);
                Word32 alp2 = op.L_mac(alp1, ab.at(ra, rb), 4096);
                alp2 = op.L_mac(alp2, tmp_vect[rb], 16384);
                if (accepts(ps2, alp2, sq, alp)) {
                    sq = sq2;
                    alp = alp_16;
                    ix = i2;
                    iy = i3;
                }
            }
        }
    };
    auto beats_best = [&]() { return op.L_msu(op.L_mult(alpk, sq), psk, alp) > 0; };

    ip[0] = 0;
    ip[1] = 1;
    ip[2] = 2;
    ip[3] = 3;
    psk = -1;
    alpk = 1;
    ps = 0;

    codebook::schedule(rr, ix, iy, ip, search_pair, search_rest, [&] {
        if (!beats_best()) return false;
        psk = sq;
        alpk = alp;
        return true;
    });

    // Codevector: +8191 or -8192 (Q13) at the four pulses.
    for (i = 0; i < L_SUBFR; i++) cod[i] = 0;
    for (k = 0; k < 4; k++) {
        g[k] = sign_dn[ip[k]];
        cod[ip[k]] = op.shr(g[k], 2);
    }

    // Filtered codevector: signed, shifted copies of h.
    for (i = 0; i < ip[0]; i++) y[i] = 0;
    for (i = ip[0], j = 0; i < L_SUBFR; i++, j++) y[i] = g[0] > 0 ? h[j] : op.negate(h[j]);
    for (k = 1; k < 4; k++) {
        for (i = ip[k], j = 0; i < L_SUBFR; i++, j++)
            y[i] = g[k] > 0 ? op.add(y[i], h[j]) : op.sub(y[i], h[j]);
    }

    s = 0;
    if (g[0] > 0) s = op.add(s, 1);
    if (g[1] > 0) s = op.add(s, 2);
    if (g[2] > 0) s = op.add(s, 4);
    if (g[3] > 0) s = op.add(s, 8);
    *sign = s;

    // Pulse 3 code: bit 0 the track (3 or 4), bits 1..3 the position index.
    q3 = op.mult(ip[3], 6554);  // ip[3] / 5
    i = op.add(op.shl(q3, 1), op.sub(ip[3], op.add(op.add(q3, op.shl(q3, 2)), 3)));
    index = op.add(op.add(op.add(op.mult(ip[0], 6554), op.shl(op.mult(ip[1], 6554), 3)), op.shl(op.mult(ip[2], 6554), 6)),
                   op.shl(i, 9));
    overflow = op.overflow_flag;
    return index;
}


Word16 G729AEncoder::D4i40_17_fast(Word16 dn[], Word16 rr[], const Word16 h[], Word16 cod[],
                                   Word16 y[], Word16* sign) {
    return dsp().acelp.d4i40_17_fast(dn, rr, h, cod, y, sign, overflow_flag);
}

}  // namespace brenvo
