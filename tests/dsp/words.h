// Inputs for the DSP tests: random and patterned 16-bit vectors.
#ifndef BRENVO_TEST_DSP_WORDS_H
#define BRENVO_TEST_DSP_WORDS_H

#include <random>
#include <vector>

#include "g729a_types.h"

namespace brenvo_test {

// n values uniform in -amplitude..amplitude-1 (amplitude 32768: every
// 16-bit value; 0 for amplitude 0).
inline std::vector<brenvo::Word16> random_words(std::mt19937& rng, int n, int amplitude) {
    std::uniform_int_distribution<int> sample(-amplitude, amplitude > 0 ? amplitude - 1 : 0);
    std::vector<brenvo::Word16> v(static_cast<size_t>(n > 0 ? n : 0));
    for (brenvo::Word16& x : v) x = static_cast<brenvo::Word16>(sample(rng));
    return v;
}

// n values alternating between a and b.
inline std::vector<brenvo::Word16> alternating(int n, brenvo::Word16 a, brenvo::Word16 b) {
    std::vector<brenvo::Word16> v(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) v[static_cast<size_t>(i)] = i % 2 == 0 ? a : b;
    return v;
}

}  // namespace brenvo_test

#endif
