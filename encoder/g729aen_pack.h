// Frame packer: parameter vectors into one most-significant-bit-first bit
// string, 80 bits (10 bytes) per frame, frames back to back.
#ifndef BRENVO_G729AEN_PACK_H
#define BRENVO_G729AEN_PACK_H

#include "tab_ld8a.h"

namespace brenvo {

// The accumulator is filled from its top; it is stored as 4 bytes whenever a
// field runs past its 32 bits, keeping the overflowing low bits for the next word.
inline void Pack_prm(const Word16 prm[], UWord32& bit_acc, Word32& bit_count,
                     unsigned char*& out_pos) {
    for (int i = 0; i < PRM_SIZE; i++) {
        const Word32 width = bitsno[i];
        const UWord32 value = static_cast<UWord32>(prm[i]) & ((1u << width) - 1u);
        bit_count += width;
        if (bit_count <= 32) {
            bit_acc |= value << (32 - bit_count);
        } else {
            const Word32 over = bit_count - 32;
            bit_acc |= value >> over;
            out_pos[0] = static_cast<unsigned char>(bit_acc >> 24);
            out_pos[1] = static_cast<unsigned char>(bit_acc >> 16);
            out_pos[2] = static_cast<unsigned char>(bit_acc >> 8);
            out_pos[3] = static_cast<unsigned char>(bit_acc);
            out_pos += 4;
            bit_count = over;
            bit_acc = value << (32 - over);
        }
    }
}

// Stores the bits still held: 2 bytes after an odd number of frames, 4 after
// an even one, nothing when no frame was packed.
inline void Pack_flush(UWord32& bit_acc, Word32& bit_count, unsigned char*& out_pos) {
    for (; bit_count > 0; bit_count -= 8) {
        *out_pos++ = static_cast<unsigned char>(bit_acc >> 24);
        bit_acc <<= 8;
    }
}

}  // namespace brenvo

#endif
