// Output high-pass filter (cut-off about 100 Hz) with a gain of 2 that undoes
// the encoder's input halving.
#include "G729ADecoder.h"

#include "tab_ld8a.h"

namespace brenvo {

void G729ADecoder::Init_Post_Process() {
    y2_hi = 0;
    y2_lo = 0;
    y1_hi = 0;
    y1_lo = 0;
    x0 = 0;
    x1 = 0;
}

// y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] + a1 y[n-1] + a2 y[n-2], Q13
// coefficients, y kept in split form with 31 significant bits. Only the
// emitted sample is doubled, so its saturation never feeds back.
void G729ADecoder::Post_Process(Word16 signal[], Word16 lg) {
    Word16 x2;
    Word32 L_tmp;

    for (Word16 i = 0; i < lg; i++) {
        x2 = x1;
        x1 = x0;
        x0 = signal[i];

        L_tmp = Mpy_32_16(y1_hi, y1_lo, a100[1]);
        L_tmp = L_add(L_tmp, Mpy_32_16(y2_hi, y2_lo, a100[2]));
        L_tmp = L_mac(L_tmp, x0, b100[0]);
        L_tmp = L_mac(L_tmp, x1, b100[1]);
        L_tmp = L_mac(L_tmp, x2, b100[2]);
        L_tmp = L_shl(L_tmp, 2);  // Q13 coefficients: back to the output scale

        signal[i] = round(L_shl(L_tmp, 1));

        y2_hi = y1_hi;
        y2_lo = y1_lo;
        L_Extract(L_tmp, &y1_hi, &y1_lo);
    }
}

}  // namespace brenvo
