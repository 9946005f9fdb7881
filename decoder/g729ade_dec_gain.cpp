// Gain decoding: both gains from the 7-bit index and the predicted code
// energy, or attenuated repeats of the last gains for a lost frame.
#include "G729ADecoder.h"
#include "tab_ld8a.h"

namespace brenvo {

// The operators from the index to the pitch gain (Q14), and to the
// correction factor's sum L_gbk12 (Q13) and its half (Q12), shared by the
// reference and the fast versions' table.
Word16 dec_gain_pitch(Operators& op, Word16 index) {
    return op.add(gbk1[imap1[op.shr(index, 4)]][0], gbk2[imap2[index & 15]][0]);
}

Word16 dec_gain_factor(Operators& op, Word16 index, Word32& L_gbk12) {
    L_gbk12 = op.L_add(op.L_deposit_l(gbk1[imap1[op.shr(index, 4)]][1]), op.L_deposit_l(gbk2[imap2[index & 15]][1]));
    return op.extract_l(op.L_shr(L_gbk12, 1));
}

// A good subframe (the reference version of the DSP layer's gains family).
void dec_gain_reference(Word16 index, const Word16* code, int L_subfr, Word16* past_qua_en, Word16* gain_pit,
                        Word16* gain_cod, Word32& overflow) {
    Operators op(overflow);
    Word16 tmp, gcode0, exp_gcode0;
    Word32 L_gbk12, L_acc;

    *gain_pit = dec_gain_pitch(op, index);

    gain_predict_reference(past_qua_en, code, L_subfr, &gcode0, &exp_gcode0, op.overflow_flag);

    // Correction factor: Q13 sum, Q12 for the product.
    tmp = dec_gain_factor(op, index, L_gbk12);
    L_acc = op.L_mult(tmp, gcode0);
    L_acc = op.L_shl(L_acc, op.add(op.negate(exp_gcode0), 4));
    *gain_cod = op.extract_h(L_acc);

    gain_update(op, past_qua_en, L_gbk12);
    overflow = op.overflow_flag;
}

// gain_pit Q14, gain_cod Q1; both are read back when bfi != 0.
// The predictor memory past_qua_en belongs to this decoder.
void G729ADecoder::Dec_gain(Word16 index, const Word16 code[], Word16 L_subfr, Word16 bfi,
                            Word16* gain_pit, Word16* gain_cod) {
    if (bfi != 0) {
        *gain_pit = mult(*gain_pit, 29491);  // x 0.9, no further limit
        *gain_cod = mult(*gain_cod, 32111);  // x 0.98
        Gain_update_erasure(past_qua_en);
        return;
    }

    dsp().gain.dec_gain(index, code, L_subfr, past_qua_en, gain_pit, gain_cod, overflow_flag);
}

}  // namespace brenvo
