// Output high-pass filter (cut-off about 100 Hz) with a gain of 2 that undoes
// the encoder's input halving.
#include "G729ADecoder.h"

#include "tab_ld8a.h"

namespace brenvo {

void G729ADecoder::Init_Post_Process() { post_mem = HighPassMemory{}; }

// Filters lg samples in place. Q13 coefficients: shift by 2 back to the output
// scale, then double only the emitted sample.
void G729ADecoder::Post_Process(Word16 signal[], Word16 lg) {
    High_pass(signal, lg, b100, a100, 2, 1, post_mem);
}

}  // namespace brenvo
