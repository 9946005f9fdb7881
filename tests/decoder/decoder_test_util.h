// Helpers shared by the decoder tests.
#ifndef BRENVO_TEST_DECODER_UTIL_H
#define BRENVO_TEST_DECODER_UTIL_H

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "G729ADecoder.h"

namespace decoder_test {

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

// Deterministic frames of random bytes (std::mt19937 is the same everywhere).
inline std::vector<Frame> random_frames(size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<Frame> frames(count);
    for (Frame& f : frames)
        for (unsigned char& b : f) b = static_cast<unsigned char>(rng() >> 24);
    return frames;
}

// Decodes one frame; returns its 80 samples.
inline std::array<short, 80> decode(brenvo::G729ADecoder& d, const Frame& f) {
    std::array<short, 80> out{};
    unsigned int n = 0;
    d.Decode(f.data(), out.data(), 10, n);
    return out;
}

inline std::array<short, 80> decode_lost(brenvo::G729ADecoder& d) {
    std::array<short, 80> out{};
    d.DecodeLost(out.data());
    return out;
}

}  // namespace decoder_test

#endif
