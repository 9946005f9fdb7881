// Fixed-codebook decoding: four signed unit pulses on interleaved tracks.
#include "G729ADecoder.h"

namespace brenvo {

// index: 13 bits, 3 per pulse (pulse 3 has 4: its track bit first).
// sign: 4 bits, bit k = pulse k positive. cod[40] in Q13. (The reference
// version of the DSP layer's algebraic codebook family.)
void decod_acelp_reference(Word16 sign, Word16 index, Word16* cod, Word32& overflow) {
    Operators op(overflow);
    Word16 i, j;
    Word16 pos[4];

    i = static_cast<Word16>(index & 7);
    pos[0] = op.add(i, op.shl(i, 2));  // track 0: 5*i

    index = op.shr(index, 3);
    i = static_cast<Word16>(index & 7);
    pos[1] = op.add(op.add(i, op.shl(i, 2)), 1);

    index = op.shr(index, 3);
    i = static_cast<Word16>(index & 7);
    pos[2] = op.add(op.add(i, op.shl(i, 2)), 2);

    index = op.shr(index, 3);
    j = static_cast<Word16>(index & 1);
    index = op.shr(index, 1);
    i = static_cast<Word16>(index & 7);
    pos[3] = op.add(op.add(op.add(i, op.shl(i, 2)), 3), j);  // track 3 or 4

    op.Set_zero(cod, L_SUBFR);

    for (j = 0; j < 4; j++) {
        cod[pos[j]] = (sign & 1) ? 8191 : -8192;
        sign = op.shr(sign, 1);
    }
    overflow = op.overflow_flag;
}

void G729ADecoder::Decod_ACELP(Word16 sign, Word16 index, Word16 cod[]) {
    dsp().acelp.decod_acelp(sign, index, cod, overflow_flag);
}

}  // namespace brenvo
