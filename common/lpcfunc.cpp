// Conversions between LSPs (Q15 cosines), LSFs (Q13 radians) and LP
// coefficients (Q12), and the per-subframe interpolation of the LP filter.
#include "G729ACodecBase.h"
#include "kernels.h"
#include "tab_ld8a.h"

namespace brenvo {

// LSF (Q13) to LSP (Q15) by table look-up and linear interpolation.
void G729ACodecBase::Lsf_lsp2(const Word16 lsf[], Word16 lsp[], Word16 m) {
    for (Word16 i = 0; i < m; i++) {
        const Word16 freq = mult(lsf[i], 20861);  // 1/(2*pi) in Q17: normalised frequency, Q15
        Word16 ind = shr(freq, 8);
        const Word16 offset = static_cast<Word16>(freq & 0x00ff);
        if (sub(ind, 63) > 0) ind = 63;  // an LSF at or beyond pi stays inside the tables
        const Word32 L_tmp = L_mult(slope_cos[ind], offset);
        lsp[i] = add(table2[ind], extract_l(L_shr(L_tmp, 13)));
    }
}

// LSP (Q15) to LSF (Q13): a kernel (kernels/lsp_quantizer.cpp).
void G729ACodecBase::Lsp_lsf2(const Word16 lsp[], Word16 lsf[], Word16 m) {
    kernels().lsp_lsf(lsp, lsf, m, overflow_flag);
}

// LP coefficients a[0..10] (Q12) from one LSP vector: a kernel (kernels/lsp_pol.cpp).
void G729ACodecBase::Lsp_Az(const Word16 lsp[], Word16 a[]) { kernels().lsp_az(lsp, a, overflow_flag); }

// Az[0..10]: subframe 1 from the mean of the two LSP vectors (each halved
// before the sum); Az[11..21]: subframe 2 from lsp_new. A kernel
// (kernels/int_qlpc.cpp).
void G729ACodecBase::Int_qlpc(const Word16 lsp_old[], const Word16 lsp_new[], Word16 Az[]) {
    kernels().int_qlpc(lsp_old, lsp_new, Az, overflow_flag);
}

}  // namespace brenvo
