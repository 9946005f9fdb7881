// MA prediction of the fixed-codebook gain from the codevector energy and
// the quantized energies (Q10 dB) of the last four subframes.
#include "G729ACodecBase.h"
#include "kernels.h"
#include "rare_path.h"
#include "tab_ld8a.h"

namespace brenvo {

// Predicted gain = gcode0 * 2^-exp_gcode0. The memory is only read. A
// kernel (kernels/gain_predict.cpp).
void G729ACodecBase::Gain_predict(const Word16 past_qua_en[], const Word16 code[], Word16 L_subfr,
                                  Word16* gcode0, Word16* exp_gcode0) {
    kernels().gain_predict(past_qua_en, code, L_subfr, gcode0, exp_gcode0, overflow_flag);
}

// Enters 20 log10 of the quantized correction factor L_gbk12 (Q13) in Q10.
void G729ACodecBase::Gain_update(Word16 past_qua_en[], Word32 L_gbk12) {
    Word16 exp, frac;

    for (Word16 i = 3; i > 0; i--) past_qua_en[i] = past_qua_en[i - 1];

    Log2(L_gbk12, &exp, &frac);
    const Word32 L_acc = L_Comp(sub(exp, 13), frac);  // log2 of the factor, Q16
    const Word16 tmp = extract_h(L_shl(L_acc, 13));   // Q13
    past_qua_en[0] = mult(tmp, 24660);                // 6.0206 in Q12: Q10
}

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
