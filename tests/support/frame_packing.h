// Compressed frames built from their 11 parameters, for tests that hand the
// decoder exactly the indices they need.
#ifndef BRENVO_TEST_FRAME_PACKING_H
#define BRENVO_TEST_FRAME_PACKING_H

#include <array>

namespace brenvo_test {

using Frame = std::array<unsigned char, 10>;
using Params = std::array<int, 11>;

// The 11 parameters packed most significant bit first, widths 8,10,8,1,13,4,7,5,13,4,7.
inline Frame pack(const Params& prm) {
    static const int widths[11] = {8, 10, 8, 1, 13, 4, 7, 5, 13, 4, 7};
    Frame f{};
    int bit = 0;
    for (int i = 0; i < 11; i++) {
        for (int b = widths[i] - 1; b >= 0; b--, bit++) {
            if ((prm[i] >> b) & 1) f[bit / 8] |= static_cast<unsigned char>(0x80 >> (bit % 8));
        }
    }
    return f;
}

// The parity bit that makes P1's bits 7..2 and P0 hold an odd number of ones.
inline int parity_of(int p1) {
    int ones = 0;
    for (int b = 2; b < 8; b++) ones += (p1 >> b) & 1;
    return (ones + 1) & 1;
}

}  // namespace brenvo_test

#endif
