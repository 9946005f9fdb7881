// Parity bit over the six most significant bits of the first subframe's
// 8-bit pitch index (its two least significant bits are not covered).
#include "G729ACodecBase.h"

namespace brenvo {

namespace {

// 1 + the number of ones in bits 2..7 of the index.
Word16 parity_sum(Operators& op, Word16 pitch_index) {
    Word16 temp = op.shr(pitch_index, 1);
    Word16 sum = 1;
    for (int i = 0; i <= 5; i++) {
        temp = op.shr(temp, 1);
        sum = op.add(sum, static_cast<Word16>(temp & 1));
    }
    return sum;
}

}  // namespace

Word16 G729ACodecBase::Parity_Pitch(Word16 pitch_index) {
    return static_cast<Word16>(parity_sum(*this, pitch_index) & 1);
}

// 0 when the received parity agrees with the index, 1 on a parity error.
Word16 G729ACodecBase::Check_Parity_Pitch(Word16 pitch_index, Word16 parity) {
    const Word16 sum = add(parity_sum(*this, pitch_index), parity);
    return static_cast<Word16>(sum & 1);
}

}  // namespace brenvo
