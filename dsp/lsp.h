// The LSP family: the conversions between LSPs, LSFs and LP coefficients,
// the MA predictor of the LSP quantizer (the prediction error and its
// inverse), the decoder's LSP decoding, and the quantizer's codebook
// searches and weights.
//
// Each entry's reference version is the codec's own statement of the routine
// (the conversions in common/lpcfunc.cpp, the predictor in
// common/lspgetq.cpp, the decoding in decoder/g729ade_lspdec.cpp, the
// searches and weights in encoder/g729aen_qua_lsp.cpp); the fast portable
// versions are in lsp.cpp, the instruction-set versions in x86/lsp_<isa>.cpp
// and arm/lsp_neon.cpp.
#ifndef BRENVO_DSP_LSP_H
#define BRENVO_DSP_LSP_H

#include <cstdint>

#include "level.h"
#include "plain_arith.h"
#include "versions.h"

namespace brenvo {

class Operators;

// Lsp_lsf2: m LSPs (Q15, descending cosines) to LSFs (Q13). Each
// coefficient's last operator, a mult by a positive constant that cannot
// saturate, writes the flag: it ends at 0 for m > 0.
using LspLsf = void(const Word16* lsp, Word16* lsf, int m, Word32& overflow);
// Lsp_Az: a[0..10] (Q12) from lsp[0..9] (Q15) through the two Get_lsp_pol
// polynomials; overflow as its operators leave it.
using LspAz = void(const Word16* lsp, Word16* a, Word32& overflow);
// Int_qlpc: Az[0..10] (Q12) from the mean of lsp_old and lsp_new (each
// halved before the sum), Az[11..21] from lsp_new; overflow as its
// operators leave it.
using IntQlpc = void(const Word16* lsp_old, const Word16* lsp_new, Word16* Az, Word32& overflow);
// Lsp_prev_extract: the MA prediction error of lsp (Q13) from the past
// frames freq_prev (MA_NP rows) and the predictor, scaled by inverse_sum.
// Its operators only ever set the flag.
using LspPrevExtract = void(const Word16* lsp, Word16* lsp_ele, const Word16 (*predictor)[M],
                            const Word16 (*freq_prev)[M], const Word16* inverse_sum, Word32& overflow);
// Lsp_prev_compose: lsp = sum * lsp_ele + the predictor's weighted past
// codevectors freq_prev (MA_NP rows), Q13. Its operators only ever set the flag.
using LspPrevCompose = void(const Word16* lsp_ele, Word16* lsp, const Word16 (*predictor)[M],
                            const Word16 (*freq_prev)[M], const Word16* sum, Word32& overflow);
// The decoder's LSP decoding of a good frame (codes: first stage 0..127, the
// two second-stage halves 0..31; mode 0 or 1): Lsp_get_quant on freq_prev
// (MA_NP rows, moved on) gives the LSFs lsf (Q13), Lsf_lsp2 the LSPs lsp
// (Q15); overflow as their operators leave it (Lsf_lsp2's last add writes it).
using LspDecode = void(Word16 code0, Word16 code1, Word16 code2, int mode, Word16 (*freq_prev)[M], Word16* lsf,
                       Word16* lsp, Word32& overflow);
// Lsp_pre_select: of the NC0 rows of cb1 the index of the one nearest to
// rbuf, the first of equal ones; the flag as the search's sub/L_mac/L_sub
// steps leave it.
using LspPreSelect = Word16(const Word16* rbuf, const Word16 (*cb1)[M], Word32& overflow);
// Lsp_select_1 and Lsp_select_2: the second stage over coefficients
// lo..hi-1, the index of the row of cb2 (NC1 rows) nearest to rbuf - row in
// the weighted sense, the first of equal ones; the flag as the search's
// operators leave it.
using LspSelectHalf = Word16(const Word16* rbuf, const Word16* row, const Word16* wegt, const Word16 (*cb2)[M], int lo,
                             int hi, Word32& overflow);
// Get_wegt: the quantizer's weights of the M LSFs flsp (Q13): 1 + 10 d^2
// (Q11) where neighbours are close (d <= 0), 1 elsewhere, the middle two 1.2
// times more, all normalised by one shift. The search for the largest (sub
// of two non-negative values) writes the flag: it ends at 0.
using LspWeights = void(const Word16* flsp, Word16* wegt, Word32& overflow);
constexpr Word16 PI04 = 1029;      // 0.04*pi in Q13: the first LSF's neighbour below
constexpr Word16 PI92 = 23677;     // 0.92*pi in Q13: the last LSF's neighbour above
constexpr Word16 CONST10 = 20480;  // 10.0 in Q11
constexpr Word16 CONST12 = 19661;  // 1.2 in Q14
// Lsp_get_tdist: the weighted distance of a mode's codevector buf from rbuf
// with the mode's fg_sum, the chain of L_mac over the M coefficients; the
// flag as its operators leave it.
using LspTdist = void(const Word16* wegt, const Word16* buf, Word32* L_tdist, const Word16* rbuf,
                      const Word16* fgm_sum, Word32& overflow);

// The table (lsp.cpp fills it): its entries, in its order.
#define BRENVO_DSP_LSP_ENTRIES(X) \
    X(LspLsf, lsp_lsf) \
    X(LspAz, lsp_az) \
    X(IntQlpc, int_qlpc) \
    X(LspPrevExtract, lsp_prev_extract) \
    X(LspPrevCompose, lsp_prev_compose) \
    X(LspDecode, lsp_decode) \
    X(LspPreSelect, lsp_pre_select) \
    X(LspSelectHalf, lsp_select_half) \
    X(LspWeights, lsp_weights) \
    X(LspTdist, lsp_tdist)
BRENVO_DSP_TABLE(LspKernels, lsp, BRENVO_DSP_LSP_ENTRIES);

// Get_lsp_pol: f[0..5] (Q24) of the polynomial of lsp[0], lsp[2], ...,
// lsp[8]. Not an entry (Lsp_Az runs it within itself); its versions are
// here for the tests.
using LspPol = void(const Word16* lsp, Word32* f, Word32& overflow);
BRENVO_DSP_VERSIONS(LspPol, lsp_pol);

// ---- The conversions ----
// The fast versions run the operators' arithmetic in plain integers, each
// saturation done where the operator saturates. Get_lsp_pol's recursion in
// 64-bit arithmetic stays exact while every coefficient stays in
// [-2^29, 2^29) (lsp.cpp); outside it, and for Lsp_Az's combination of
// polynomials outside it, the reference's steps run.

// Lsp_Az's combination of the two polynomials into a[0..10], by the
// reference's operators (common/lpcfunc.cpp).
void lsp_az_combine_reference(Word32* f1, Word32* f2, Word16* a, Word32& overflow);

// ---- The MA predictor ----
// True when no weighted sum of Lsp_prev_compose with this predictor and sum
// column can saturate, whatever the values weighed (checked once for the
// codec's two predictors).
bool lsp_compose_bounded(const Word16 (*predictor)[M], const Word16* sum);

// ---- The decoding ----
// The fast versions' shared steps (lsp.cpp): the expanded codevector, or
// false when the tables fail the bounds that keep the plain forms exact
// (checked once); the stability limits; whether the tables keep the plain
// forms exact; the two expansion passes over the stages' sums, in place and
// one pair at a time.
bool lsp_decode_codevector(Word16 code0, Word16 code1, Word16 code2, Word16* codevector);
void lsp_decode_stability(Word16* q);
bool lsp_decode_tables_bounded();
void lsp_decode_expand(int32_t* sums);

// ---- The quantizer's searches ----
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

// The distance of one first-stage row, and the weighted distance of one
// second-stage row over coefficients lo..hi-1 (buf the target minus the
// first-stage row), by the reference's operators (encoder/g729aen_qua_lsp.cpp).
Word32 lsp_pre_select_distance(Operators& op, const Word16* rbuf, const Word16* row);
Word32 lsp_select_half_distance(Operators& op, const Word16* buf, const Word16* wegt, const Word16* row, int lo,
                                int hi);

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
