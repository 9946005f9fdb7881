// Input high-pass filter: cut-off near 140 Hz, with a factor 1/2 in the
// numerator against overflow further on.
#include "G729AEncoder.h"
#include "tab_ld8a.h"

namespace brenvo {

void G729AEncoder::Init_Pre_Process() { pre_mem = HighPassMemory{}; }

// Filters lg samples in place. Q12 coefficients: the products land at 1/8 of
// the output scale, hence the shift by 3.
void G729AEncoder::Pre_Process(Word16 signal[], Word16 lg) {
    High_pass(signal, lg, b140, a140, 3, 0, pre_mem);
}

}  // namespace brenvo
