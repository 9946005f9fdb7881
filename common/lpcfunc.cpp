// Conversions between LSPs (Q15 cosines), LSFs (Q13 radians) and LP
// coefficients (Q12), and the per-subframe interpolation of the LP filter.
//
// Lsp_lsf2, Lsp_Az (with Get_lsp_pol) and Int_qlpc are stated here operator
// by operator (the reference versions of the DSP layer's LSP family); the
// members call the process's chosen versions.
#include "G729ACodecBase.h"
#include "tab_ld8a.h"

namespace brenvo {

// LSF (Q13) to LSP (Q15) by table look-up and linear interpolation.
void lsf_lsp2(Operators& op, const Word16 lsf[], Word16 lsp[], Word16 m) {
    for (Word16 i = 0; i < m; i++) {
        const Word16 freq = op.mult(lsf[i], 20861);  // 1/(2*pi) in Q17: normalised frequency, Q15
        Word16 ind = op.shr(freq, 8);
        const Word16 offset = static_cast<Word16>(freq & 0x00ff);
        if (op.sub(ind, 63) > 0) ind = 63;  // an LSF at or beyond pi stays inside the tables
        const Word32 L_tmp = op.L_mult(slope_cos[ind], offset);
        lsp[i] = op.add(table2[ind], op.extract_l(op.L_shr(L_tmp, 13)));
    }
}

void G729ACodecBase::Lsf_lsp2(const Word16 lsf[], Word16 lsp[], Word16 m) { lsf_lsp2(*this, lsf, lsp, m); }

// LSP (Q15) to LSF (Q13). The table index runs down once over the whole
// vector and is never reset between coefficients.
void lsp_lsf_reference(const Word16* lsp, Word16* lsf, int m, Word32& overflow) {
    Operators op(overflow);
    Word16 ind = 63;
    for (Word16 i = static_cast<Word16>(m - 1); i >= 0; i--) {
        while (op.sub(table2[ind], lsp[i]) < 0) {
            ind = op.sub(ind, 1);
            if (ind <= 0) break;
        }
        const Word16 offset = op.sub(lsp[i], table2[ind]);
        const Word32 L_tmp = op.L_mult(slope_acos[ind], offset);
        const Word16 freq = op.add(op.shl(ind, 9), op.extract_l(op.L_shr(L_tmp, 12)));  // Q16
        lsf[i] = op.mult(freq, 25736);  // 2*pi in Q12: Q13 result
    }
    overflow = op.overflow_flag;
}

void G729ACodecBase::Lsp_lsf2(const Word16 lsp[], Word16 lsf[], Word16 m) {
    dsp().lsp.lsp_lsf(lsp, lsf, m, overflow_flag);
}

// Get_lsp_pol: the coefficients f[0..5] (Q24) of one of the two LSP
// polynomials, by multiplying in one factor (1 - 2 q z^-1 + z^-2) at a time.
void lsp_pol_reference(const Word16* lsp, Word32* f, Word32& overflow) {
    Operators op(overflow);
    Word16 hi, lo;

    f[0] = op.L_mult(4096, 2048);     // 1.0
    f[1] = op.L_msu(0, lsp[0], 512);  // -2 * lsp[0]
    for (Word16 i = 2; i <= 5; i++) {
        const Word16 q = lsp[2 * i - 2];
        f[i] = f[i - 2];
        for (Word16 j = 1; j < i; j++) {
            const Word16 k = static_cast<Word16>(i - j + 1);  // k = i down to 2
            op.L_Extract(f[k - 1], &hi, &lo);
            const Word32 t0 = op.L_shl(op.Mpy_32_16(hi, lo, q), 1);
            f[k] = op.L_add(f[k], f[k - 2]);
            f[k] = op.L_sub(f[k], t0);
        }
        f[1] = op.L_msu(f[1], q, 512);
    }
    overflow = op.overflow_flag;
}

namespace {

// F1(z) (1 + z^-1) and F2(z) (1 - z^-1), then their half sum and half
// difference rounded to Q12, with the operators.
void lsp_az_combine(Word32* f1, Word32* f2, Word16* a, Operators& op) {
    for (Word16 i = 5; i > 0; i--) {
        f1[i] = op.L_add(f1[i], f1[i - 1]);
        f2[i] = op.L_sub(f2[i], f2[i - 1]);
    }
    a[0] = 4096;
    for (Word16 i = 1, j = 10; i <= 5; i++, j--) {
        a[i] = op.extract_l(op.L_shr_r(op.L_add(f1[i], f2[i]), 13));  // Q24 -> Q12 with the factor 1/2
        a[j] = op.extract_l(op.L_shr_r(op.L_sub(f1[i], f2[i]), 13));
    }
}

}  // namespace

void lsp_az_combine_reference(Word32* f1, Word32* f2, Word16* a, Word32& overflow) {
    Operators op(overflow);
    lsp_az_combine(f1, f2, a, op);
    overflow = op.overflow_flag;
}

// LP coefficients a[0..10] (Q12) from one LSP vector.
void lsp_az_reference(const Word16* lsp, Word16* a, Word32& overflow) {
    Word32 f1[6], f2[6];
    lsp_pol_reference(&lsp[0], f1, overflow);
    lsp_pol_reference(&lsp[1], f2, overflow);
    Operators op(overflow);
    lsp_az_combine(f1, f2, a, op);
    overflow = op.overflow_flag;
}

void G729ACodecBase::Lsp_Az(const Word16 lsp[], Word16 a[]) { dsp().lsp.lsp_az(lsp, a, overflow_flag); }

// Az[0..10]: subframe 1 from the mean of the two LSP vectors (each halved
// before the sum); Az[11..21]: subframe 2 from lsp_new.
void int_qlpc_reference(const Word16* lsp_old, const Word16* lsp_new, Word16* Az, Word32& overflow) {
    Word16 lsp[M];
    Operators op(overflow);
    for (Word16 i = 0; i < M; i++) lsp[i] = op.add(op.shr(lsp_new[i], 1), op.shr(lsp_old[i], 1));
    overflow = op.overflow_flag;
    lsp_az_reference(lsp, Az, overflow);
    lsp_az_reference(lsp_new, Az + MP1, overflow);
}

void G729ACodecBase::Int_qlpc(const Word16 lsp_old[], const Word16 lsp_new[], Word16 Az[]) {
    dsp().lsp.int_qlpc(lsp_old, lsp_new, Az, overflow_flag);
}

}  // namespace brenvo
