// Gain decoding: both gains from the 7-bit index and the predicted code
// energy, or attenuated repeats of the last gains for a lost frame.
#include "G729ADecoder.h"

#include "tab_ld8a.h"

namespace brenvo {

// gain_pit Q14, gain_cod Q1; both are read back when bfi != 0.
// The predictor memory past_qua_en belongs to this decoder.
void G729ADecoder::Dec_gain(Word16 index, const Word16 code[], Word16 L_subfr, Word16 bfi,
                            Word16* gain_pit, Word16* gain_cod) {
    Word16 index1, index2, tmp;
    Word16 gcode0, exp_gcode0;
    Word32 L_gbk12, L_acc;

    if (bfi != 0) {
        *gain_pit = mult(*gain_pit, 29491);  // x 0.9, no further limit
        *gain_cod = mult(*gain_cod, 32111);  // x 0.98
        Gain_update_erasure(past_qua_en);
        return;
    }

    index1 = imap1[shr(index, 4)];
    index2 = imap2[index & 15];
    *gain_pit = add(gbk1[index1][0], gbk2[index2][0]);

    Gain_predict(past_qua_en, code, L_subfr, &gcode0, &exp_gcode0);

    // Correction factor: Q13 sum, Q12 for the product.
    L_gbk12 = L_add(L_deposit_l(gbk1[index1][1]), L_deposit_l(gbk2[index2][1]));
    tmp = extract_l(L_shr(L_gbk12, 1));
    L_acc = L_mult(tmp, gcode0);
    L_acc = L_shl(L_acc, add(negate(exp_gcode0), 4));
    *gain_cod = extract_h(L_acc);

    Gain_update(past_qua_en, L_gbk12);
}

}  // namespace brenvo
