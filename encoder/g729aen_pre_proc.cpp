// Input high-pass filter: second-order pole-zero section, cut-off near 140 Hz,
// with a factor 1/2 in the numerator against overflow further on.
#include "G729AEncoder.h"
#include "tab_ld8a.h"

namespace brenvo {

void G729AEncoder::Init_Pre_Process() {
    y2_hi = 0;
    y2_lo = 0;
    y1_hi = 0;
    y1_lo = 0;
    x0 = 0;
    x1 = 0;
}

// Filters lg samples in place. The feedback terms keep 31 bits (split form);
// the products land at 1/8 of the output scale, hence the shift by 3.
void G729AEncoder::Pre_Process(Word16 signal[], Word16 lg) {
    for (Word16 i = 0; i < lg; i++) {
        const Word16 x2 = x1;
        x1 = x0;
        x0 = signal[i];

        Word32 L_tmp = Mpy_32_16(y1_hi, y1_lo, a140[1]);
        L_tmp = L_add(L_tmp, Mpy_32_16(y2_hi, y2_lo, a140[2]));
        L_tmp = L_mac(L_tmp, x0, b140[0]);
        L_tmp = L_mac(L_tmp, x1, b140[1]);
        L_tmp = L_mac(L_tmp, x2, b140[2]);
        L_tmp = L_shl(L_tmp, 3);
        signal[i] = round(L_tmp);

        y2_hi = y1_hi;
        y2_lo = y1_lo;
        L_Extract(L_tmp, &y1_hi, &y1_lo);  // unrounded output as the new one-back value
    }
}

}  // namespace brenvo
