// Pitch delay decoding: index -> integer delay and fraction in thirds.
#include "G729ADecoder.h"
#include "rare_path.h"

namespace brenvo {

// Subframe 1: 0..196 give 19 1/3 .. 84 2/3 in thirds, 197..255 give 85..143.
// Subframe 2: *T0 holds subframe 1's delay on entry; index k gives
// T0_min - 2/3 + k/3 within the encoder's search window.
void G729ADecoder::Dec_lag3(Word16 index, Word16 pit_min, Word16 pit_max, Word16 i_subfr,
                            Word16* T0, Word16* T0_frac) {
    Word16 i, T0_min;

    if (i_subfr == 0) {
        if (sub(index, 197) < 0) {
            *T0 = add(mult(add(index, 2), 10923), 19);  // 10923 = 1/3 in Q15
            i = add(add(*T0, *T0), *T0);
            *T0_frac = add(sub(index, i), 58);
        } else {
            *T0 = sub(index, 112);
            *T0_frac = 0;
        }
    } else {
        T0_min = sub(*T0, 5);
        if (sub(T0_min, pit_min) < 0) {
            BRENVO_RARE_PATH(DecLagWindowLowClamp);
            T0_min = pit_min;
        }
        if (sub(add(T0_min, 9), pit_max) > 0) {
            BRENVO_RARE_PATH(DecLagWindowHighClamp);
            T0_min = sub(pit_max, 9);
        }

        i = sub(mult(add(index, 2), 10923), 1);
        *T0 = add(i, T0_min);
        i = add(add(i, i), i);
        *T0_frac = sub(sub(index, 2), i);
    }
}

}  // namespace brenvo
