// LSP quantizer: switched MA prediction (two modes) with a two-stage split
// vector quantizer in the LSF domain (Q13). 18 bits per frame.
#include "G729AEncoder.h"
#include "kernels.h"
#include "tab_ld8a.h"

namespace brenvo {

namespace {
constexpr Word16 NC0_B = 7;     // bits of the first-stage index
constexpr Word16 NC1_B = 5;     // bits of each second-stage index
constexpr Word16 MODE = 2;      // number of MA predictors
}  // namespace

void G729AEncoder::Lsp_encw_reset() {
    for (int i = 0; i < MA_NP; i++) Copy(freq_prev_reset, freq_prev[i], M);
}

void G729AEncoder::Qua_lsp(const Word16 lsp[], Word16 lsp_q[], Word16 ana[]) {
    Word16 lsf[M], lsf_q[M];

    Lsp_lsf2(lsp, lsf, M);
    Lsp_qua_cs(lsf, lsf_q, ana);
    Lsf_lsp2(lsf_q, lsp_q, M);
}

void G729AEncoder::Lsp_qua_cs(const Word16 flsp_in[], Word16 lspq_out[], Word16 code[]) {
    Word16 wegt[M];

    Get_wegt(flsp_in, wegt);
    Relspwed(flsp_in, wegt, lspq_out, lspcb1, lspcb2, fg, freq_prev, fg_sum, fg_sum_inv, code);
}

// Both MA modes are searched completely (first stage, lower half, upper half);
// the mode with the smaller weighted distortion wins, mode 0 on a tie.
void G729AEncoder::Relspwed(const Word16 lsp[], const Word16 wegt[], Word16 lspq[],
                            const Word16 cb1[][M], const Word16 cb2[][M],
                            const Word16 fgm[][MA_NP][M], Word16 fprev[][M],
                            const Word16 fgm_sum[][M], const Word16 fgm_sum_inv[][M],
                            Word16 code_ana[]) {
    Word16 j, mode, index, mode_index;
    Word16 cand[MODE], cand_cur, tindex1[MODE], tindex2[MODE];
    Word32 L_tdist[MODE];
    Word16 rbuf[M];
    Word16 buf[M];

    for (mode = 0; mode < MODE; mode++) {
        Lsp_prev_extract(lsp, rbuf, fgm[mode], fprev, fgm_sum_inv[mode]);

        Lsp_pre_select(rbuf, cb1, &cand_cur);
        cand[mode] = cand_cur;

        Lsp_select_1(rbuf, cb1[cand_cur], wegt, cb2, &index);
        tindex1[mode] = index;
        for (j = 0; j < NC; j++) buf[j] = add(cb1[cand_cur][j], cb2[index][j]);
        Lsp_expand_1(buf, GAP1);

        Lsp_select_2(rbuf, cb1[cand_cur], wegt, cb2, &index);
        tindex2[mode] = index;
        for (j = NC; j < M; j++) buf[j] = add(cb1[cand_cur][j], cb2[index][j]);
        Lsp_expand_2(buf, GAP1);
        Lsp_expand_1_2(buf, GAP2);

        Lsp_get_tdist(wegt, buf, &L_tdist[mode], rbuf, fgm_sum[mode]);
    }

    Lsp_last_select(L_tdist, &mode_index);

    code_ana[0] = static_cast<Word16>(shl(mode_index, NC0_B) | cand[mode_index]);
    code_ana[1] = static_cast<Word16>(shl(tindex1[mode_index], NC1_B) | tindex2[mode_index]);

    // Rebuild exactly as the decoder will, and push the codevector into the memory.
    Lsp_get_quant(cb1, cb2, cand[mode_index], tindex1[mode_index], tindex2[mode_index],
                  fgm[mode_index], fprev, lspq, fgm_sum[mode_index]);
}

// Unweighted first stage over all 128 rows; the lowest index wins a tie.
void G729AEncoder::Lsp_pre_select(const Word16 rbuf[], const Word16 cb1[][M], Word16* cand) {
    *cand = kernels().lsp_pre_select(rbuf, cb1, overflow_flag);
}

// Weighted second stage, lower half (coefficients 0..4) against one first-stage row.
void G729AEncoder::Lsp_select_1(const Word16 rbuf[], const Word16 row[], const Word16 wegt[],
                                const Word16 cb2[][M], Word16* index) {
    *index = kernels().lsp_select_half(rbuf, row, wegt, cb2, 0, NC, overflow_flag);
}

// Weighted second stage, upper half (coefficients 5..9).
void G729AEncoder::Lsp_select_2(const Word16 rbuf[], const Word16 row[], const Word16 wegt[],
                                const Word16 cb2[][M], Word16* index) {
    *index = kernels().lsp_select_half(rbuf, row, wegt, cb2, NC, M, overflow_flag);
}

// Weighted distortion of a mode's codevector, with the mode's fg_sum applied
// (kernels/lsp_weights.cpp).
void G729AEncoder::Lsp_get_tdist(const Word16 wegt[], const Word16 buf[], Word32* L_tdist,
                                 const Word16 rbuf[], const Word16 fgm_sum[]) {
    kernels().lsp_tdist(wegt, buf, L_tdist, rbuf, fgm_sum, overflow_flag);
}

void G729AEncoder::Lsp_last_select(const Word32 L_tdist[], Word16* mode_index) {
    *mode_index = 0;
    if (L_sub(L_tdist[1], L_tdist[0]) < 0) *mode_index = 1;
}

// Weights 1 + 10*d^2 (Q11) where neighbouring LSFs are close (d <= 0), 1 elsewhere;
// the middle two get 1.2 times more; then all are normalised by one shift
// (kernels/lsp_weights.cpp).
void G729AEncoder::Get_wegt(const Word16 flsp[], Word16 wegt[]) { kernels().lsp_weights(flsp, wegt, overflow_flag); }

}  // namespace brenvo
