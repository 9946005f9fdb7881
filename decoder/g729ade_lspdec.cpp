// LSP decoding: the two LSP parameters back to 10 quantized LSPs, with
// repetition of the last good LSFs for a lost frame.
#include "G729ADecoder.h"
#include "rare_path.h"

#include "tab_ld8a.h"

namespace brenvo {

void G729ADecoder::Lsp_decw_reset() {
    for (int i = 0; i < MA_NP; i++) Copy(freq_prev_reset, freq_prev[i], M);
    prev_ma = 0;
    Copy(freq_prev_reset, prev_lsp, M);
}

// A good frame: Lsp_get_quant's LSFs into lsf (the memory moved on), then
// the LSPs (the reference version of the DSP layer's LSP family).
void lsp_decode_reference(Word16 code0, Word16 code1, Word16 code2, int mode, Word16 (*freq_prev)[M], Word16* lsf,
                          Word16* lsp, Word32& overflow) {
    Operators op(overflow);
    lsp_get_quant(op, lspcb1, lspcb2, code0, code1, code2, fg[mode], freq_prev, lsf, fg_sum[mode],
                  lsp_prev_compose_reference);
    lsf_lsp2(op, lsf, lsp, M);
    overflow = op.overflow_flag;
}

// prm[0] = L0|L1, prm[1] = L2|L3; lsp_q in Q15.
void G729ADecoder::D_lsp(const Word16 prm[], Word16 lsp_q[], Word16 erase) {
    if (erase == 0) {
        // Bits above the field widths are masked off. The LSFs go straight
        // into prev_lsp, the last good vector.
        const Word16 mode_index = static_cast<Word16>(shr(prm[0], 7) & 1);
        dsp().lsp.lsp_decode(static_cast<Word16>(prm[0] & 127), static_cast<Word16>(shr(prm[1], 5) & 31),
                             static_cast<Word16>(prm[1] & 31), mode_index, freq_prev, prev_lsp, lsp_q, overflow_flag);
        prev_ma = mode_index;
        return;
    }
    // Repeat the last good vector; move the predictor memory on as if it had been sent.
    BRENVO_RARE_PATH(FrameErased);
    Word16 lsf_q[M];  // Q13
    Word16 buf[M];
    Copy(prev_lsp, lsf_q, M);
    Lsp_prev_extract(prev_lsp, buf, fg[prev_ma], freq_prev, fg_sum_inv[prev_ma]);
    Lsp_prev_update(buf, freq_prev);
    Lsf_lsp2(lsf_q, lsp_q, M);
}

}  // namespace brenvo
