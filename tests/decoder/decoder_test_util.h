// Helpers shared by the decoder tests.
#ifndef BRENVO_TEST_DECODER_UTIL_H
#define BRENVO_TEST_DECODER_UTIL_H

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "G729ADecoder.h"
#include "frame_packing.h"

namespace decoder_test {

using brenvo_test::Frame;
using brenvo_test::pack;
using brenvo_test::Params;
using brenvo_test::parity_of;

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
