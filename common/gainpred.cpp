// MA prediction of the fixed-codebook gain from the codevector energy and
// the quantized energies (Q10 dB) of the last four subframes, and the
// update of those energies.
//
// The prediction and the update are stated here operator by operator (the
// prediction is the reference version of the DSP layer's gains family).
#include "G729ACodecBase.h"
#include "rare_path.h"
#include "tab_ld8a.h"

namespace brenvo {

// Predicted gain = gcode0 * 2^-exp_gcode0. The memory is only read.
void gain_predict_reference(const Word16* past_qua_en, const Word16* code, int L_subfr, Word16* gcode0,
                            Word16* exp_gcode0, Word32& overflow) {
    Operators op(overflow);
    Word16 exp, frac;
    Word32 L_tmp = mac_chain_reference(0, code, code, L_subfr, op.overflow_flag);

    // energy in dB: -10 log10(energy) + mean energy (127.298 in Q14)
    op.Log2(L_tmp, &exp, &frac);
    L_tmp = op.Mpy_32_16(exp, frac, -24660);  // -3.0103 in Q13: result Q14
    L_tmp = op.L_mac(L_tmp, 32588, 32);
    L_tmp = op.L_shl(L_tmp, 10);  // Q24
    for (Word16 i = 0; i < 4; i++) L_tmp = op.L_mac(L_tmp, pred[i], past_qua_en[i]);  // Q13*Q10 -> Q24

    *gcode0 = op.extract_h(L_tmp);  // predicted gain in dB, Q8

    // gcode0 = 10^(dB/20) = 2^(dB * 0.166)
    L_tmp = op.L_mult(*gcode0, 5439);  // Q8 * Q15 -> Q24
    L_tmp = op.L_shr(L_tmp, 8);        // Q16
    op.L_Extract(L_tmp, &exp, &frac);

    *gcode0 = op.extract_l(op.Pow2(14, frac));
    *exp_gcode0 = op.sub(14, exp);
    overflow = op.overflow_flag;
}

void G729ACodecBase::Gain_predict(const Word16 past_qua_en[], const Word16 code[], Word16 L_subfr,
                                  Word16* gcode0, Word16* exp_gcode0) {
    dsp().gain.gain_predict(past_qua_en, code, L_subfr, gcode0, exp_gcode0, overflow_flag);
}

// Enters 20 log10 of the quantized correction factor L_gbk12 (Q13) in Q10
// (the decoder's fast gains share this statement).
void gain_update(Operators& op, Word16* past_qua_en, Word32 L_gbk12) {
    Word16 exp, frac;

    for (Word16 i = 3; i > 0; i--) past_qua_en[i] = past_qua_en[i - 1];

    op.Log2(L_gbk12, &exp, &frac);
    const Word32 L_acc = op.L_Comp(op.sub(exp, 13), frac);  // log2 of the factor, Q16
    const Word16 tmp = op.extract_h(op.L_shl(L_acc, 13));   // Q13
    past_qua_en[0] = op.mult(tmp, 24660);                   // 6.0206 in Q12: Q10
}

void G729ACodecBase::Gain_update(Word16 past_qua_en[], Word32 L_gbk12) { gain_update(*this, past_qua_en, L_gbk12); }

// After an erased subframe: the mean of the memory less 4 dB, floored at -14 dB.
void G729ACodecBase::Gain_update_erasure(Word16 past_qua_en[]) {
    Word32 L_tmp = 0;
    for (Word16 i = 0; i < 4; i++) L_tmp = L_add(L_tmp, L_deposit_l(past_qua_en[i]));

    Word16 av_pred_en = extract_l(L_shr(L_tmp, 2));
    av_pred_en = sub(av_pred_en, 4096);
    if (sub(av_pred_en, PAST_QUA_EN_INIT) < 0) {
        BRENVO_RARE_PATH(ErasureGainFloor);
        av_pred_en = PAST_QUA_EN_INIT;
    }

    for (Word16 i = 3; i > 0; i--) past_qua_en[i] = past_qua_en[i - 1];
    past_qua_en[0] = av_pred_en;
}

}  // namespace brenvo
