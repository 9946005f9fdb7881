// The 16-bit inputs of the DSP cases: from a seeded generator (tests,
// benchmarks) or from a fuzzer's bytes, biased toward the values where the
// saturating arithmetic turns over: -32768, 32767, 0, +-1 and the powers of
// two.
#ifndef BRENVO_TEST_DSP_CASES_WORDS_H
#define BRENVO_TEST_DSP_CASES_WORDS_H

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "g729a_types.h"

namespace dsp_cases {

using brenvo::Word16;
using brenvo::Word32;

class Words {
public:
    virtual ~Words() = default;
    // The next n random bits, n <= 32 (0 once a finite source runs out).
    virtual uint32_t bits(int n) = 0;

    // A value in lo..hi.
    int range(int lo, int hi) {
        const uint32_t span = static_cast<uint32_t>(hi - lo) + 1;
        return lo + static_cast<int>(bits(32) % span);
    }
    bool coin() { return bits(1) != 0; }
    // One time in four an edge value, else any 16-bit value.
    Word16 word();
    // A value of magnitude below 2^k (k 0..15), or 32767 / -32768 for k 16.
    Word16 word_below(int k);
    // n values of one of several kinds: biased words, quiet words (below a
    // random power of two), one edge value throughout, full-scale values of
    // alternating sign, or a slowly varying speech-like waveform.
    std::vector<Word16> words(int n);
    // n values of magnitude below 2^k.
    std::vector<Word16> words_below(int n, int k);
    // The edge values: 0, +-1, +-2^k and the two extremes.
    Word16 edge();

protected:
    // Ordinary inputs only, as speech gives them (the benchmark's): words and
    // vectors of moderate size, no edge values.
    bool ordinary_ = false;
};

// Bits from a seeded Mersenne twister; with ordinary, no edge values.
class SeededWords final : public Words {
public:
    explicit SeededWords(uint32_t seed, bool ordinary = false) : rng_(seed) { ordinary_ = ordinary; }
    uint32_t bits(int n) override;

private:
    std::mt19937 rng_;
};

// Bits from a fuzzer's input, zeros once it is used up.
class FuzzWords final : public Words {
public:
    FuzzWords(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t bits(int n) override;

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    uint64_t buffer_ = 0;
    int held_ = 0;
};

}  // namespace dsp_cases

#endif
