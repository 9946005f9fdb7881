// Steps of the subframe excitation that encoder and decoder take alike, so
// that both build exactly the same excitation history.
#include "G729ACodecBase.h"

namespace brenvo {

// x[i] += sharp * x[i - T0] for i = T0..39 when T0 < 40 (sharp in Q15). In
// place and ascending: from 2*T0 on it reads already sharpened values, a
// recursive comb truncated to the subframe.
void G729ACodecBase::Pitch_sharpen(Word16 x[], Word16 T0, Word16 sharp_q15) {
    if (sub(T0, L_SUBFR) < 0) {
        for (Word16 i = T0; i < L_SUBFR; i++) x[i] = add(x[i], mult(x[i - T0], sharp_q15));
    }
}

// The sharpening gain (Q14) for the next subframe: the quantized pitch gain
// kept within 3277..13017.
Word16 G729ACodecBase::Limit_sharp(Word16 gain_pit) {
    Word16 sharp = gain_pit;
    if (sub(sharp, SHARP_MAX) > 0) sharp = SHARP_MAX;
    if (sub(sharp, SHARP_MIN) < 0) sharp = SHARP_MIN;
    return sharp;
}

// exc = gain_pit (Q14) * exc (Q0) + gain_code (Q1) * code (Q13), back to Q0
// (the reference version of the DSP layer's excitation family).
void build_excitation_reference(Word16* exc, const Word16* code, Word16 gain_pit, Word16 gain_code,
                                Word32& overflow) {
    Operators op(overflow);
    for (Word16 i = 0; i < L_SUBFR; i++) {
        Word32 L_temp = op.L_mult(exc[i], gain_pit);
        L_temp = op.L_mac(L_temp, code[i], gain_code);
        L_temp = op.L_shl(L_temp, 1);
        exc[i] = op.round(L_temp);
    }
    overflow = op.overflow_flag;
}

void G729ACodecBase::Build_excitation(Word16 exc[], const Word16 code[], Word16 gain_pit,
                                      Word16 gain_code) {
    dsp().excitation.build_excitation(exc, code, gain_pit, gain_code, overflow_flag);
}

}  // namespace brenvo
