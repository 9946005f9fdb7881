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

// prm[0] = L0|L1, prm[1] = L2|L3; lsp_q in Q15.
void G729ADecoder::D_lsp(const Word16 prm[], Word16 lsp_q[], Word16 erase) {
    Word16 lsf_q[M];  // Q13

    Lsp_iqua_cs(prm, lsf_q, erase);
    Lsf_lsp2(lsf_q, lsp_q, M);
}

// lsp_q here is the Q13 LSF vector.
void G729ADecoder::Lsp_iqua_cs(const Word16 prm[], Word16 lsp_q[], Word16 erase) {
    Word16 mode_index, code0, code1, code2;
    Word16 buf[M];

    if (erase == 0) {
        // Bits above the field widths are masked off.
        mode_index = static_cast<Word16>(shr(prm[0], 7) & 1);
        code0 = static_cast<Word16>(prm[0] & 127);
        code1 = static_cast<Word16>(shr(prm[1], 5) & 31);
        code2 = static_cast<Word16>(prm[1] & 31);

        Lsp_get_quant(lspcb1, lspcb2, code0, code1, code2, fg[mode_index], freq_prev, lsp_q,
                      fg_sum[mode_index]);

        Copy(lsp_q, prev_lsp, M);
        prev_ma = mode_index;
    } else {
        // Repeat the last good vector; move the predictor memory on as if it had been sent.
        BRENVO_RARE_PATH(FrameErased);
        Copy(prev_lsp, lsp_q, M);
        Lsp_prev_extract(prev_lsp, buf, fg[prev_ma], freq_prev, fg_sum_inv[prev_ma]);
        Lsp_prev_update(buf, freq_prev);
    }
}

}  // namespace brenvo
