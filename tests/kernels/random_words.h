// Random 16-bit inputs for the kernel tests.
#ifndef BRENVO_TEST_RANDOM_WORDS_H
#define BRENVO_TEST_RANDOM_WORDS_H

#include <random>
#include <vector>

#include "g729a_types.h"

namespace brenvo_test {

// n values uniform in -amplitude..amplitude-1 (0 for amplitude 0).
inline std::vector<brenvo::Word16> random_words(std::mt19937& rng, int n, int amplitude) {
    std::uniform_int_distribution<int> sample(-amplitude, amplitude > 0 ? amplitude - 1 : 0);
    std::vector<brenvo::Word16> v(n);
    for (brenvo::Word16& x : v) x = static_cast<brenvo::Word16>(sample(rng));
    return v;
}

}  // namespace brenvo_test

#endif
