// Decod_ACELP: the fixed codevector of one subframe from its 13-bit pulse
// positions and 4 sign bits.
#include <cstdint>
#include <cstring>

#include "decoder_loop.h"
#include "operators.h"

namespace brenvo {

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

// Every field is 0..7 (or one bit) whatever the index, so no add or shl
// saturates: shl and shr leave the flag and add writes 0, so it ends at 0.
// The fields are bits 0..12 of index and bits 0..3 of sign, which the
// arithmetic shifts leave as they are for any value, negative ones too.
void decod_acelp_scalar(Word16 sign, Word16 index, Word16* cod, Word32& overflow) {
    const unsigned code = static_cast<uint16_t>(index), signs = static_cast<uint16_t>(sign);
    std::memset(cod, 0, sizeof(Word16) * L_SUBFR);
    const auto pulse = [cod, signs](unsigned pos, unsigned k) {
        cod[pos] = static_cast<Word16>((signs & (1u << k)) != 0 ? 8191 : -8192);
    };
    pulse(5 * (code & 7), 0);
    pulse(5 * ((code >> 3) & 7) + 1, 1);
    pulse(5 * ((code >> 6) & 7) + 2, 2);
    pulse(5 * ((code >> 10) & 7) + 3 + ((code >> 9) & 1), 3);
    overflow = 0;
}

}  // namespace brenvo
