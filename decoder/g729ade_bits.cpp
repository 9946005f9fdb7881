// Unpacking of the 80-bit frame into the 11 parameters.
#include "G729ADecoder.h"

#include "tab_ld8a.h"

namespace brenvo {

// bits: the frame as five 16-bit words, first bit = top bit of word 0.
// prm[0..10] get the fields, each an unsigned value of its width (bitsno).
void G729ADecoder::bits2prm_ld8k(const Word16 bits[], Word16 prm[]) {
    UWord32 cur = static_cast<uint16_t>(bits[0]);  // unread bits kept at the top of 16
    int avail = 16;
    int next = 1;

    for (int i = 0; i < PRM_SIZE; i++) {
        const int w = bitsno[i];
        UWord32 x;
        if (w > avail) {
            const UWord32 word = static_cast<uint16_t>(bits[next++]);
            x = (cur << w) | (word << (w - avail));
            avail = avail - w + 16;
        } else {
            x = cur << w;
            avail -= w;
        }
        prm[i] = static_cast<Word16>(x >> 16);  // at most 13 bits: always positive
        cur = x & 0xffffu;
    }
}

}  // namespace brenvo
