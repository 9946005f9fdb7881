// Reconstruction of a quantized LSF vector (Q13) from its codebook indices
// with the switched MA predictor, the predictor memory, and the stability
// limits applied to every decoded vector.
//
// Lsp_prev_compose and Lsp_prev_extract are stated here operator by operator
// (the reference versions of the DSP layer's LSP family); so are the steps
// of Lsp_get_quant, which the decoder's reference LSP decoding shares.
#include <cstdio>

#include "G729ACodecBase.h"
#include "rare_path.h"

namespace brenvo {

namespace {

// Moves neighbours j-1, j apart symmetrically for j in [first, last], in
// increasing order (each step sees the previous one's result).
void expand(Operators& op, Word16 buf[], Word16 gap, Word16 first, Word16 last) {
    for (Word16 j = first; j <= last; j++) {
        const Word16 diff = op.sub(buf[j - 1], buf[j]);
        const Word16 tmp = op.shr(op.add(diff, gap), 1);
        if (tmp > 0) {
            BRENVO_RARE_PATH_ID(first == NC       ? RarePath::LspExpandUpper
                                : last == NC - 1  ? RarePath::LspExpandLower
                                : gap == GAP1     ? RarePath::LspExpandWholeGap10
                                                  : RarePath::LspExpandWholeGap5);
            buf[j - 1] = op.sub(buf[j - 1], tmp);
            buf[j] = op.add(buf[j], tmp);
        }
    }
}

// Every neighbouring pair, the first to the last.
void expand_whole(Operators& op, Word16 buf[], Word16 gap) { expand(op, buf, gap, 1, M - 1); }

}  // namespace

// compose: the version of Lsp_prev_compose to run (the codec's chosen one,
// or the reference within the reference LSP decoding).
void lsp_get_quant(Operators& op, const Word16 lspcb1[][M], const Word16 lspcb2[][M], Word16 code0, Word16 code1,
                   Word16 code2, const Word16 fg[][M], Word16 freq_prev[][M], Word16 lspq[], const Word16 fg_sum[],
                   LspPrevCompose* compose) {
    Word16 buf[M];

    for (Word16 j = 0; j < NC; j++) buf[j] = op.add(lspcb1[code0][j], lspcb2[code1][j]);
    for (Word16 j = NC; j < M; j++) buf[j] = op.add(lspcb1[code0][j], lspcb2[code2][j]);

    expand_whole(op, buf, GAP1);
    expand_whole(op, buf, GAP2);

    // Prediction uses the memory as it was before this frame.
    compose(buf, lspq, fg, freq_prev, fg_sum, op.overflow_flag);
    lsp_prev_update(op, buf, freq_prev);
    lsp_stability(op, lspq);
}

void G729ACodecBase::Lsp_get_quant(const Word16 lspcb1[][M], const Word16 lspcb2[][M],
                                   Word16 code0, Word16 code1, Word16 code2, const Word16 fg[][M],
                                   Word16 freq_prev[][M], Word16 lspq[], const Word16 fg_sum[]) {
    lsp_get_quant(*this, lspcb1, lspcb2, code0, code1, code2, fg, freq_prev, lspq, fg_sum, dsp().lsp.lsp_prev_compose);
}

void G729ACodecBase::Lsp_expand_1(Word16 buf[], Word16 gap) { expand(*this, buf, gap, 1, NC - 1); }

void G729ACodecBase::Lsp_expand_2(Word16 buf[], Word16 gap) { expand(*this, buf, gap, NC, M - 1); }

void G729ACodecBase::Lsp_expand_1_2(Word16 buf[], Word16 gap) { expand_whole(*this, buf, gap); }

// lsp = fg_sum * lsp_ele + sum over the four past codevectors of fg * freq_prev (Q13).
void lsp_prev_compose_reference(const Word16* lsp_ele, Word16* lsp, const Word16 (*predictor)[M],
                                const Word16 (*freq_prev)[M], const Word16* sum, Word32& overflow) {
    Operators op(overflow);
    for (Word16 j = 0; j < M; j++) {
        Word32 L_acc = op.L_mult(lsp_ele[j], sum[j]);
        for (Word16 k = 0; k < MA_NP; k++) L_acc = op.L_mac(L_acc, freq_prev[k][j], predictor[k][j]);
        lsp[j] = op.extract_h(L_acc);  // Q29 -> Q13
    }
    overflow = op.overflow_flag;
}

void G729ACodecBase::Lsp_prev_compose(const Word16 lsp_ele[], Word16 lsp[], const Word16 fg[][M],
                                      const Word16 freq_prev[][M], const Word16 fg_sum[]) {
    dsp().lsp.lsp_prev_compose(lsp_ele, lsp, fg, freq_prev, fg_sum, overflow_flag);
}

// The codevector that, with the current memory, would produce lsp.
void lsp_prev_extract_reference(const Word16* lsp, Word16* lsp_ele, const Word16 (*predictor)[M],
                                const Word16 (*freq_prev)[M], const Word16* inverse_sum, Word32& overflow) {
    Operators op(overflow);
    for (Word16 j = 0; j < M; j++) {
        Word32 L_temp = op.L_deposit_h(lsp[j]);
        for (Word16 k = 0; k < MA_NP; k++) L_temp = op.L_msu(L_temp, freq_prev[k][j], predictor[k][j]);
        const Word16 temp = op.extract_h(L_temp);  // prediction error, Q13
        L_temp = op.L_mult(temp, inverse_sum[j]);   // Q26
        lsp_ele[j] = op.extract_h(op.L_shl(L_temp, 3));
    }
    overflow = op.overflow_flag;
}

void G729ACodecBase::Lsp_prev_extract(const Word16 lsp[], Word16 lsp_ele[], const Word16 fg[][M],
                                      const Word16 freq_prev[][M], const Word16 fg_sum_inv[]) {
    dsp().lsp.lsp_prev_extract(lsp, lsp_ele, fg, freq_prev, fg_sum_inv, overflow_flag);
}

// Row 0 is the newest frame.
void lsp_prev_update(Operators& op, const Word16 lsp_ele[], Word16 freq_prev[][M]) {
    for (Word16 k = MA_NP - 1; k > 0; k--) op.Copy(freq_prev[k - 1], freq_prev[k], M);
    op.Copy(lsp_ele, freq_prev[0], M);
}

void G729ACodecBase::Lsp_prev_update(const Word16 lsp_ele[], Word16 freq_prev[][M]) {
    lsp_prev_update(*this, lsp_ele, freq_prev);
}

// One exchange pass (not a full sort), then the low limit, the minimum
// spacing and the high limit, in that order.
void lsp_stability(Operators& op, Word16 buf[]) {
    for (Word16 j = 0; j < M - 1; j++) {
        const Word32 L_diff = op.L_sub(op.L_deposit_l(buf[j + 1]), op.L_deposit_l(buf[j]));
        if (L_diff < 0) {
            BRENVO_RARE_PATH(LspStabilitySwap);
            const Word16 tmp = buf[j + 1];
            buf[j + 1] = buf[j];
            buf[j] = tmp;
        }
    }

    if (op.sub(buf[0], L_LIMIT) < 0) {
        BRENVO_RARE_PATH(LspStabilityLow);
        buf[0] = L_LIMIT;
        std::printf("lsp_stability warning Low \n");
    }

    for (Word16 j = 0; j < M - 1; j++) {
        const Word32 L_diff = op.L_sub(op.L_deposit_l(buf[j + 1]), op.L_deposit_l(buf[j]));
        if (op.L_sub(L_diff, GAP3) < 0) {
            BRENVO_RARE_PATH(LspStabilityGap);
            buf[j + 1] = op.add(buf[j], GAP3);
        }
    }

    if (op.sub(buf[M - 1], M_LIMIT) > 0) {
        BRENVO_RARE_PATH(LspStabilityHigh);
        buf[M - 1] = M_LIMIT;
        std::printf("lsp_stability warning High \n");
    }
}

void G729ACodecBase::Lsp_stability(Word16 buf[]) { lsp_stability(*this, buf); }

}  // namespace brenvo
