// The second-order pole-zero section behind the encoder's input and the
// decoder's output high-pass filters.
#include "G729ACodecBase.h"

namespace brenvo {

// y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] + a1 y[n-1] + a2 y[n-2], in place.
// The sum is shifted left by state_shift to the scale kept as the next y[n-1]
// (unrounded, split form); only the emitted sample gets the further
// output_shift, so a saturation there never feeds back.
void G729ACodecBase::High_pass(Word16 signal[], Word16 lg, const Word16 b[3], const Word16 a[3],
                               Word16 state_shift, Word16 output_shift, HighPassMemory& mem) {
    for (Word16 i = 0; i < lg; i++) {
        const Word16 x2 = mem.x1;
        mem.x1 = mem.x0;
        mem.x0 = signal[i];

        Word32 L_tmp = Mpy_32_16(mem.y1_hi, mem.y1_lo, a[1]);
        L_tmp = L_add(L_tmp, Mpy_32_16(mem.y2_hi, mem.y2_lo, a[2]));
        L_tmp = L_mac(L_tmp, mem.x0, b[0]);
        L_tmp = L_mac(L_tmp, mem.x1, b[1]);
        L_tmp = L_mac(L_tmp, x2, b[2]);
        L_tmp = L_shl(L_tmp, state_shift);

        signal[i] = round(L_shl(L_tmp, output_shift));

        mem.y2_hi = mem.y1_hi;
        mem.y2_lo = mem.y1_lo;
        L_Extract(L_tmp, &mem.y1_hi, &mem.y1_lo);
    }
}

}  // namespace brenvo
