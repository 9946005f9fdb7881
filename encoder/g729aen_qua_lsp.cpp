// LSP quantizer: switched MA prediction (two modes) with a two-stage split
// vector quantizer in the LSF domain (Q13). 18 bits per frame.
//
// The codebook searches, the weights and the weighted distance are stated
// here operator by operator (the reference versions of the DSP layer's LSP
// family); the members call the process's chosen versions.
#include "G729AEncoder.h"
#include "tab_ld8a.h"

namespace brenvo {

namespace {
constexpr Word16 NC0_B = 7;     // bits of the first-stage index
constexpr Word16 NC1_B = 5;     // bits of each second-stage index
constexpr Word16 MODE = 2;      // number of MA predictors

// The first row of the smallest distance(row), rows 0..rows-1, by the
// reference's strict comparison against a start value of MAX_32.
template <typename Distance>
Word16 nearest_row(Operators& op, Word16 rows, Distance distance) {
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
// Distance of one first-stage row in the reference's operators.
Word32 lsp_pre_select_distance(Operators& op, const Word16* rbuf, const Word16* row) {
    Word32 L_tmp = 0;
    for (Word16 j = 0; j < M; j++) {
        const Word16 tmp = op.sub(rbuf[j], row[j]);
        L_tmp = op.L_mac(L_tmp, tmp, tmp);
    }
    return L_tmp;
}

Word16 lsp_pre_select_reference(const Word16* rbuf, const Word16 (*cb1)[M], Word32& overflow) {
    Operators op(overflow);
    const Word16 cand = nearest_row(op, NC0, [&](Word16 i) { return lsp_pre_select_distance(op, rbuf, cb1[i]); });
    overflow = op.overflow_flag;
    return cand;
}

void G729AEncoder::Lsp_pre_select(const Word16 rbuf[], const Word16 cb1[][M], Word16* cand) {
    *cand = dsp().lsp.lsp_pre_select(rbuf, cb1, overflow_flag);
}

// The weighted second stage over one half of the coefficients.
// Weighted distance of one second-stage row over coefficients lo..hi-1, buf
// being the target minus the first-stage row, in the reference's operators.
Word32 lsp_select_half_distance(Operators& e, const Word16* buf, const Word16* wegt, const Word16* row, int lo,
                                int hi) {
    Word32 L_dist = 0;
    for (Word16 j = static_cast<Word16>(lo); j < hi; j++) {
        const Word16 tmp = e.sub(buf[j], row[j]);
        const Word16 tmp2 = e.mult(wegt[j], tmp);
        L_dist = e.L_mac(L_dist, tmp2, tmp);
    }
    return L_dist;
}

Word16 lsp_select_half_reference(const Word16* rbuf, const Word16* row, const Word16* wegt, const Word16 (*cb2)[M],
                                 int lo, int hi, Word32& overflow) {
    Operators e(overflow);
    Word16 buf[M];
    for (Word16 j = static_cast<Word16>(lo); j < hi; j++) buf[j] = e.sub(rbuf[j], row[j]);

    const Word16 index =
        nearest_row(e, NC1, [&](Word16 k) { return lsp_select_half_distance(e, buf, wegt, cb2[k], lo, hi); });
    overflow = e.overflow_flag;
    return index;
}



// Weighted second stage, lower half (coefficients 0..4) against one first-stage row.
void G729AEncoder::Lsp_select_1(const Word16 rbuf[], const Word16 row[], const Word16 wegt[],
                                const Word16 cb2[][M], Word16* index) {
    *index = dsp().lsp.lsp_select_half(rbuf, row, wegt, cb2, 0, NC, overflow_flag);
}

// Weighted second stage, upper half (coefficients 5..9).
void G729AEncoder::Lsp_select_2(const Word16 rbuf[], const Word16 row[], const Word16 wegt[],
                                const Word16 cb2[][M], Word16* index) {
    *index = dsp().lsp.lsp_select_half(rbuf, row, wegt, cb2, NC, M, overflow_flag);
}

// Weighted distortion of a mode's codevector, with the mode's fg_sum applied.
void lsp_tdist_reference(const Word16* wegt, const Word16* buf, Word32* L_tdist, const Word16* rbuf,
                         const Word16* fgm_sum, Word32& overflow) {
    Operators op(overflow);
    *L_tdist = 0;
    for (Word16 j = 0; j < M; j++) {
        Word16 tmp = op.sub(buf[j], rbuf[j]);
        tmp = op.mult(tmp, fgm_sum[j]);
        const Word32 L_acc = op.L_mult(wegt[j], tmp);
        const Word16 tmp2 = op.extract_h(op.L_shl(L_acc, 4));
        *L_tdist = op.L_mac(*L_tdist, tmp2, tmp);
    }
    overflow = op.overflow_flag;
}

void G729AEncoder::Lsp_get_tdist(const Word16 wegt[], const Word16 buf[], Word32* L_tdist,
                                 const Word16 rbuf[], const Word16 fgm_sum[]) {
    dsp().lsp.lsp_tdist(wegt, buf, L_tdist, rbuf, fgm_sum, overflow_flag);
}

void G729AEncoder::Lsp_last_select(const Word32 L_tdist[], Word16* mode_index) {
    *mode_index = 0;
    if (L_sub(L_tdist[1], L_tdist[0]) < 0) *mode_index = 1;
}

// Weights 1 + 10*d^2 (Q11) where neighbouring LSFs are close (d <= 0), 1 elsewhere;
// the middle two get 1.2 times more; then all are normalised by one shift.
void lsp_weights_reference(const Word16* flsp, Word16* wegt, Word32& overflow) {
    Operators op(overflow);
    Word16 i, tmp, sft;
    Word16 buf[M];
    Word32 L_acc;

    buf[0] = op.sub(flsp[1], PI04 + 8192);  // 9221
    for (i = 1; i < M - 1; i++) {
        tmp = op.sub(flsp[i + 1], flsp[i - 1]);
        buf[i] = op.sub(tmp, 8192);
    }
    buf[M - 1] = op.sub(PI92 - 8192, flsp[M - 2]);  // 15485

    for (i = 0; i < M; i++) {
        if (buf[i] > 0) {
            wegt[i] = 2048;
        } else {
            L_acc = op.L_mult(buf[i], buf[i]);
            tmp = op.extract_h(op.L_shl(L_acc, 2));
            L_acc = op.L_mult(tmp, CONST10);
            tmp = op.extract_h(op.L_shl(L_acc, 2));
            wegt[i] = op.add(tmp, 2048);
        }
    }

    L_acc = op.L_mult(wegt[4], CONST12);
    wegt[4] = op.extract_h(op.L_shl(L_acc, 1));
    L_acc = op.L_mult(wegt[5], CONST12);
    wegt[5] = op.extract_h(op.L_shl(L_acc, 1));

    tmp = 0;
    for (i = 0; i < M; i++) {
        if (op.sub(wegt[i], tmp) > 0) tmp = wegt[i];
    }
    sft = op.norm_s(tmp);
    for (i = 0; i < M; i++) wegt[i] = op.shl(wegt[i], sft);
    overflow = op.overflow_flag;
}

void G729AEncoder::Get_wegt(const Word16 flsp[], Word16 wegt[]) { dsp().lsp.lsp_weights(flsp, wegt, overflow_flag); }

}  // namespace brenvo
