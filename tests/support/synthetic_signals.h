// Synthetic test signals made to drive the codec into its rare paths:
// full-scale squares and pulse trains, growing pulse trains (taming), sweeps,
// nearly pure tones near 0 Hz and 4 kHz, close tone pairs (LSP root search),
// tone combs (LSP polynomial overflow), steps, alternating signs and very
// quiet noise. Integer arithmetic only, so every host makes the same samples;
// their hashes are pinned beside the codec's golden files, so a change of the
// generator shows as such and not as a codec fault.
#ifndef BRENVO_TEST_SYNTHETIC_SIGNALS_H
#define BRENVO_TEST_SYNTHETIC_SIGNALS_H

#include <cstdint>
#include <string>
#include <vector>

namespace brenvo_test {

struct SyntheticSignal {
    std::string name;            // file-name safe
    std::vector<short> samples;  // 8 kHz, whole 80-sample frames
};

// Every generated signal, in a fixed order; made once per process.
const std::vector<SyntheticSignal>& synthetic_signals();

// sin(2*pi*phase/2^32) in Q30, exact to 1e-7, from integer arithmetic alone.
int32_t sine_q30(uint32_t phase);

}  // namespace brenvo_test

#endif
