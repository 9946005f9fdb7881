// The algebraic codebook family: the correlation matrix of the impulse
// response, the backward-filtered target, the encoder's codebook search and
// the decoder's codevector from its index.
//
// Each entry's reference version is the codec's own statement of the routine
// (Cor_h and D4i40_17_fast in encoder/g729aen_acelp_ca.cpp, Cor_h_X in
// encoder/g729aen_cor_func.cpp, Decod_ACELP in decoder/g729ade_de_acelp.cpp);
// the fast portable versions are in acelp.cpp, the instruction-set versions
// in x86/acelp_<isa>.cpp. The codebook's layout and the search's schedule
// below are shared by every version, the reference included.
#ifndef BRENVO_DSP_ACELP_H
#define BRENVO_DSP_ACELP_H

#include <cstdint>

#include "level.h"
#include "plain_arith.h"
#include "versions.h"

namespace brenvo {

// Cor_h: the codebook's correlation matrix rr (RR_SIZE values, the layout
// below) of the impulse response H (40 values): each element extract_h of
// sum_{m=0}^{39-max(i,j)} h[m] h[m+|i-j|] of the scaled h, summed in
// increasing m. The flag as its operators leave it: the scaling's sub()
// writes it.
using CorH = void(const Word16* H, Word16* rr, Word32& overflow);
// Cor_h_X: the backward-filtered target D[i] = sum_{j>=i} X[j] h[j-i]
// (40 values), scaled so the largest magnitude has about 13 bits. The last
// sub() writes the flag: it always ends at 0.
using CorHX = void(const Word16* h, const Word16* X, Word16* D, Word32& overflow);
// D4i40_17_fast: the codebook search from dn (40 values) and rr, both
// rewritten (dn to magnitudes, rr to carry the pulse-sign products, the
// same values in every version); writes
// the codevector cod (40 values, Q13), its filtered version y through h and
// the sign index; returns the position index. A candidate wins only on a
// strictly larger ratio sq/alp (cross-multiplied), so of equal ratios the
// earlier one stays. The index's final add() writes the flag: it ends at 0.
using D4i40 = Word16(Word16* dn, Word16* rr, const Word16* h, Word16* cod, Word16* y, Word16* sign,
                     Word32& overflow);
// Decod_ACELP: cod[0..39] zero but for the four signed pulses (8191 or
// -8192) that the 13-bit positions index (3 bits a pulse, pulse 3 4: its
// track bit first) and the 4 sign bits sign give. Its adds write the flag
// and never saturate: it ends at 0.
using DecodAcelp = void(Word16 sign, Word16 index, Word16* cod, Word32& overflow);

// The table (acelp.cpp fills it): its entries, in its order.
#define BRENVO_DSP_ACELP_ENTRIES(X) \
    X(CorH, cor_h) \
    X(CorHX, cor_h_x) \
    X(D4i40, d4i40_17_fast) \
    X(DecodAcelp, decod_acelp)
BRENVO_DSP_TABLE(AcelpKernels, acelp, BRENVO_DSP_ACELP_ENTRIES);

// ---- The codebook's layout ----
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
static constexpr RrTerm rr_term(int k) {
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

// ---- Cor_h and Cor_h_X ----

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
            h[i] = static_cast<Word16>(detail::asr(H[i], 1));
            scaled += 2 * static_cast<int32_t>(h[i]) * h[i];
        }
        return scaled <= MAX_32;
    }
    const int k = (cor == 0 ? 0 : detail::count_leading_zeros(static_cast<UWord32>(cor)) - 1) >> 1;  // norm_l / 2
    for (int i = 0; i < L_SUBFR; i++) h[i] = static_cast<Word16>(H[i] * (1 << k));
    return true;
}

// Cor_h_X's shift from the largest |y32[i]|: 18 - min(norm_l, 16).
static inline int cor_h_x_shift(uint32_t max) {
    const int norm = max == 0 ? 0 : detail::count_leading_zeros(max) - 1;
    return 18 - (norm > 16 ? 16 : norm);
}

// ---- The search ----
// The codebook search with plain arithmetic is shared by the fast versions;
// each supplies the steps that it does its own way (Steps below).
//
// Why plain arithmetic is exact here, whatever dn and rr hold: every energy
// is a sum of at most six terms k * rr-element with |k| <= 2^15 whose
// magnitudes add up to at most 2^31 (the phase-1 energy: 2^14 + 2^15 + 2^14
// times 32768; the later ones: 2^14 |alp| + 2^13 + 2^13 + 2^12 + 2^13 of an
// element plus 2^15 |tmp| with |tmp| <= 20480), and none reaches 2^31 - 2^15
// from below, so no L_mac and no round() saturates. Magnitudes of dn and the
// correlation sums ps are 0..32767, so add() is min(sum, 32767) and
// sq = mult(ps, ps) cannot saturate; the cross-multiplied tests keep their
// sign when L_msu saturates, so they are plain 64-bit comparisons. Only the
// sign folding's mult() saturates (-32768 * -32768), and the flag ends at 0:
// the index's final add() writes it.
//
// Everything below has internal linkage: the instruction-set files include
// it too.
namespace codebook {
namespace {

using namespace acelp;

// An 8x8 block read either way round: at(r, c) = p[row * r + col * c].
struct BlockView {
    const Word16* p;
    int row, col;
    Word16 at(int r, int c) const { return p[row * r + col * c]; }
};

// The candidates of one search step, tried row by row, column by column:
// outer pulses of row r (ps1[r], energy alp1[r]) with the inner pulse at
// position index c of its track (magnitude dn[c]): ps2 = add(ps1, dn),
// energy alp1 + 2^shift row[r][c] + fixed[c].
struct Candidates {
    int rows;
    int shift;
    alignas(32) int32_t ps1[NB_POS];
    alignas(32) int32_t alp1[NB_POS];
    const Word16* row[NB_POS];
    alignas(32) int32_t fixed[NB_POS];
    alignas(32) int32_t dn[NB_POS];
};

// The first candidate with the largest sq / alp_16, as the reference's
// strict sequential test finds it; accepted is false when no test passed.
struct Winner {
    bool accepted;
    int r, c;
    int32_t sq, alp, ps;
};


// The search's view of dn and rr after the signs: magnitudes per track
// (track t's position index c is position t + 5c) and the diagonals.
struct Tracks {
    alignas(32) int32_t dn[5][NB_POS];
    const Word16* diag[5];
};

// The arguments of a search step that fixes two pulses and searches two:
// the outer track ta (rows) and the inner track tb (columns) given pulses at
// f0 and f1; a_f*.at(position on ta, fixed pulse), b_f* likewise for tb,
// ab.at(position on ta, position on tb).
struct RestStep {
    int f0, f1, ta, tb;
    BlockView a_f0, a_f1, b_f0, b_f1, ab;
};

// The reference's test of a candidate (sq2, alp_16) against the current (sq, alp).
static inline bool beats(int32_t sq, int32_t alp, int32_t sq2, int32_t alp_16) {
    return static_cast<int64_t>(alp) * sq2 > static_cast<int64_t>(sq) * alp_16;
}

// Candidates in the reference's order and arithmetic; exact on every input.
static inline Winner best_in_order(const Candidates& k) {
    Winner w{false, 0, 0, -1, 1, 0};
    for (int r = 0; r < k.rows; r++) {
        for (int c = 0; c < NB_POS; c++) {
            const int32_t sum = k.ps1[r] + k.dn[c];
            const int32_t ps2 = sum > MAX_16 ? MAX_16 : sum;
            const int32_t sq2 = (ps2 * ps2) >> 15;
            const int32_t alp_16 = detail::asr(k.alp1[r] + k.row[r][c] * (1 << k.shift) + k.fixed[c] + 32768, 16);
            if (beats(w.sq, w.alp, sq2, alp_16)) w = {true, r, c, sq2, alp_16, ps2};
        }
    }
    return w;
}

// The portable steps.
struct ScalarSteps {
    // dn to magnitudes (negate() of the negative ones); negative[i] = -1 where
    // dn[i] < 0, else 0.
    static void magnitudes(Word16* dn, Word16* negative) {
        for (int i = 0; i < L_SUBFR; i++) {
            negative[i] = dn[i] < 0 ? -1 : 0;
            if (negative[i]) dn[i] = dn[i] == MIN_16 ? MAX_16 : static_cast<Word16>(-dn[i]);
        }
    }

    // Every cross element times the product of its positions' signs:
    // mult(x, 32767) for equal signs, mult(x, -32768) for opposite ones.
    static void fold(Word16* rr, const Word16* negative) {
        for (const CrossBlock& blk : CROSS) {
            Word16* p = rr + blk.start;
            for (int r = 0; r < NB_POS; r++) {
                const Word16 na = negative[blk.a + STEP * r];
                for (int c = 0; c < NB_POS; c++, p++) {
                    const int32_t v = na == negative[blk.b + STEP * c] ? MAX_16 : MIN_16;
                    const int32_t product = detail::asr(*p * v, 15);
                    *p = static_cast<Word16>(product > MAX_16 ? MAX_16 : product);
                }
            }
        }
    }

    // out[t][c] = v[t + 5 c].
    static void tracks(const Word16* v, int32_t (*out)[NB_POS]) {
        for (int t = 0; t < 5; t++)
            for (int c = 0; c < NB_POS; c++) out[t][c] = v[t + STEP * c];
    }

    static Winner best(const Candidates& k) { return best_in_order(k); }

    // Pulses on tracks tp (its two strongest positions, the first strongest
    // first; first[] receives them) and tq (all 8); cross.at(position on tp,
    // position on tq); rows holds cross rows that are not contiguous.
    static void pair_candidates(Candidates& k, int* first, Word16 (*rows)[NB_POS], const Tracks& tr, int tp, int tq,
                                BlockView cross) {
        k.rows = 2;
        k.shift = 15;
        for (int c = 0; c < NB_POS; c++) {
            k.fixed[c] = tr.diag[tq][c] * 16384;
            k.dn[c] = tr.dn[tq][c];
        }
        int prev = -1;
        for (int pass = 0; pass < 2; pass++) {
            int i0 = 0, mx = -1;
            for (int c = 0; c < NB_POS; c++) {
                if (tr.dn[tp][c] > mx && c != prev) {
                    mx = tr.dn[tp][c];
                    i0 = c;
                }
            }
            prev = i0;
            first[pass] = i0;
            k.ps1[pass] = tr.dn[tp][i0];
            k.alp1[pass] = tr.diag[tp][i0] * 16384;
            if (cross.col == 1) {
                k.row[pass] = cross.p + cross.row * i0;
            } else {
                for (int c = 0; c < NB_POS; c++) rows[pass][c] = cross.at(i0, c);
                k.row[pass] = rows[pass];
            }
        }
    }

    // Given the sum ps0 and the energy alp0 of the fixed pulses.
    static void rest_candidates(Candidates& k, const Tracks& tr, const RestStep& s, int32_t ps0, int32_t alp0) {
        k.rows = NB_POS;
        k.shift = 13;
        for (int c = 0; c < NB_POS; c++) {
            const int32_t t = s.b_f0.at(c, s.f0 / STEP) * 16384 + s.b_f1.at(c, s.f1 / STEP) * 16384 +
                              tr.diag[s.tb][c] * 8192;
            k.fixed[c] = detail::asr(t + 32768, 16) * 32768;
            k.dn[c] = tr.dn[s.tb][c];
        }
        for (int a = 0; a < NB_POS; a++) {
            const int32_t sum = ps0 + tr.dn[s.ta][a];
            k.ps1[a] = sum > MAX_16 ? MAX_16 : sum;
            k.alp1[a] = alp0 + s.a_f0.at(a, s.f0 / STEP) * 8192 + s.a_f1.at(a, s.f1 / STEP) * 8192 +
                        tr.diag[s.ta][a] * 4096;
            k.row[a] = s.ab.p + s.ab.row * a;
        }
    }

    // y = sum of h shifted to each pulse, negated for a negative pulse; the
    // first pulse is copied (negate()), the others added in order with add()/sub().
    static void filtered(const Word16* h, const int* ip, const bool* positive, Word16* y) {
        for (int i = 0; i < ip[0]; i++) y[i] = 0;
        for (int i = ip[0]; i < L_SUBFR; i++) {
            const Word16 v = h[i - ip[0]];
            y[i] = positive[0] ? v : v == MIN_16 ? MAX_16 : static_cast<Word16>(-v);
        }
        for (int k = 1; k < 4; k++) {
            for (int i = ip[k]; i < L_SUBFR; i++) {
                const int32_t v = positive[k] ? y[i] + h[i - ip[k]] : y[i] - h[i - ip[k]];
                y[i] = static_cast<Word16>(v > MAX_16 ? MAX_16 : v < MIN_16 ? MIN_16 : v);
            }
        }
    }
};

// The search's schedule over rr: for the track T of pulse 3 (3, then 4),
// pulses 2 and T, then 0 and 1 given them; then pulses T and 0, then 1 and 2
// given them. pair(tp, tq, cross) and rest(f0, f1, ta, tb, a_f0, a_f1, b_f0,
// b_f1, ab) leave their two pulses in ix, iy (see the reference for the
// views); after each rest, improves() tells whether the four pulses beat the
// best so far (and records their energies if so), and ip takes them.
template <typename Pos, typename Pair, typename Rest, typename Improves>
void schedule(const Word16* rr, const Pos& ix, const Pos& iy, Pos* ip, Pair pair, Rest rest, Improves improves) {
    auto keep = [&](Pos p0, Pos p1, Pos p2, Pos p3) {
        ip[0] = p0;
        ip[1] = p1;
        ip[2] = p2;
        ip[3] = p3;
    };
    auto view = [&](int start, bool transposed) {
        return transposed ? BlockView{rr + start, 1, NB_POS} : BlockView{rr + start, NB_POS, 1};
    };
    for (int T = 3; T <= 4; T++) {
        const BlockView b2T = view(T == 3 ? BLK23 : BLK24, false);
        const BlockView b1T = view(T == 3 ? BLK13 : BLK14, false);
        const BlockView b0T = view(T == 3 ? BLK03 : BLK04, false);
        const BlockView bT0 = view(T == 3 ? BLK03 : BLK04, true);

        // Pulses 2 and 3, then 0 and 1 given them.
        pair(2, T, b2T);
        Pos i0 = ix, i1 = iy;
        rest(i0, i1, 0, 1, view(BLK02, false), b0T, view(BLK12, false), b1T, view(BLK01, false));
        if (improves()) keep(ix, iy, i0, i1);

        // Pulses 3 and 0, then 1 and 2 given them.
        pair(T, 0, bT0);
        i0 = ix;
        i1 = iy;
        rest(i0, i1, 1, 2, b1T, view(BLK01, true), b2T, view(BLK02, true), view(BLK12, false));
        if (improves()) keep(i1, ix, iy, i0);
    }
}

// The whole search: signs, sign folding, the four phases for each track of
// pulse 3, the codevector, its filtered version and the two indices.
template <typename Steps>
Word16 search(Word16* dn, Word16* rr, const Word16* h, Word16* cod, Word16* y, Word16* sign, Word32& overflow) {
    alignas(32) Word16 negative[L_SUBFR];
    Steps::magnitudes(dn, negative);
    Steps::fold(rr, negative);

    Tracks tr;
    for (int t = 0; t < 5; t++) tr.diag[t] = rr + DIAG0 + NB_POS * t;
    Steps::tracks(dn, tr.dn);

    int32_t ps = 0, sq = -1, alp = 1;
    int ix = 0, iy = 0;
    // The step's result; without an accepted candidate the reference keeps
    // sq = -1, alp = 1 and the first positions of the two tracks.
    auto take = [&](const Winner& w, int outer, int inner, int outer_track, int inner_track) {
        sq = w.accepted ? w.sq : -1;
        alp = w.accepted ? w.alp : 1;
        ix = w.accepted ? outer : outer_track;
        iy = w.accepted ? inner : inner_track;
    };
    auto search_pair = [&](int tp, int tq, BlockView cross) {
        Candidates k;
        Word16 rows[2][NB_POS];
        int first[2];
        Steps::pair_candidates(k, first, rows, tr, tp, tq, cross);
        const Winner w = Steps::best(k);
        take(w, tp + STEP * first[w.r], tq + STEP * w.c, tp, tq);
        if (w.accepted) ps = w.ps;
    };
    auto search_rest = [&](int f0, int f1, int ta, int tb, BlockView a_f0, BlockView a_f1, BlockView b_f0,
                           BlockView b_f1, BlockView ab) {
        Candidates k;
        Steps::rest_candidates(k, tr, RestStep{f0, f1, ta, tb, a_f0, a_f1, b_f0, b_f1, ab}, ps, alp * 16384);
        const Winner w = Steps::best(k);
        take(w, ta + STEP * w.r, tb + STEP * w.c, ta, tb);
    };

    int ip[4] = {0, 1, 2, 3};
    int32_t psk = -1, alpk = 1;
    schedule(rr, ix, iy, ip, search_pair, search_rest, [&] {
        if (!beats(psk, alpk, sq, alp)) return false;
        psk = sq;
        alpk = alp;
        return true;
    });

    bool positive[4];
    for (int i = 0; i < L_SUBFR; i++) cod[i] = 0;
    int s = 0;
    for (int k = 0; k < 4; k++) {
        positive[k] = !negative[ip[k]];
        cod[ip[k]] = positive[k] ? 8191 : -8192;  // shr(+-2^15, 2) in Q13
        if (positive[k]) s += 1 << k;
    }
    Steps::filtered(h, ip, positive, y);
    *sign = static_cast<Word16>(s);

    // Position index; ip / 5 as mult(ip, 6554) gives it.
    const int q3 = ip[3] / STEP;
    const int code3 = 2 * q3 + (ip[3] - 5 * q3 - 3);
    overflow = 0;
    return static_cast<Word16>(ip[0] / STEP + 8 * (ip[1] / STEP) + 64 * (ip[2] / STEP) + 512 * code3);
}

}  // namespace
}  // namespace codebook

}  // namespace brenvo

#endif
