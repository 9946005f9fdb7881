// Fixed-codebook decoding: four signed unit pulses on interleaved tracks.
#include "G729ADecoder.h"

namespace brenvo {

// index: 13 bits, 3 per pulse (pulse 3 has 4: its track bit first).
// sign: 4 bits, bit k = pulse k positive. cod[40] in Q13.
void G729ADecoder::Decod_ACELP(Word16 sign, Word16 index, Word16 cod[]) {
    Word16 i, j;
    Word16 pos[4];

    i = static_cast<Word16>(index & 7);
    pos[0] = add(i, shl(i, 2));  // track 0: 5*i

    index = shr(index, 3);
    i = static_cast<Word16>(index & 7);
    pos[1] = add(add(i, shl(i, 2)), 1);

    index = shr(index, 3);
    i = static_cast<Word16>(index & 7);
    pos[2] = add(add(i, shl(i, 2)), 2);

    index = shr(index, 3);
    j = static_cast<Word16>(index & 1);
    index = shr(index, 1);
    i = static_cast<Word16>(index & 7);
    pos[3] = add(add(add(i, shl(i, 2)), 3), j);  // track 3 or 4

    Set_zero(cod, L_SUBFR);

    for (j = 0; j < 4; j++) {
        cod[pos[j]] = (sign & 1) ? 8191 : -8192;
        sign = shr(sign, 1);
    }
}

}  // namespace brenvo
