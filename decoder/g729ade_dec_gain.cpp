// Gain decoding: both gains from the 7-bit index and the predicted code
// energy, or attenuated repeats of the last gains for a lost frame.
#include "G729ADecoder.h"

#include "kernels.h"

namespace brenvo {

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

    // Good subframe: a kernel (kernels/dec_gain.cpp).
    kernels().dec_gain(index, code, L_subfr, past_qua_en, gain_pit, gain_cod, overflow_flag);
}

}  // namespace brenvo
