// The second-order pole-zero section behind the encoder's input and the
// decoder's output high-pass filters.
#include "G729ACodecBase.h"
#include "kernels.h"

namespace brenvo {

// y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] + a1 y[n-1] + a2 y[n-2], in place.
// The sum is shifted left by state_shift to the scale kept as the next y[n-1]
// (unrounded, split form); only the emitted sample gets the further
// output_shift, so a saturation there never feeds back.
void G729ACodecBase::High_pass(Word16 signal[], Word16 lg, const Word16 b[3], const Word16 a[3],
                               Word16 state_shift, Word16 output_shift, HighPassMemory& mem) {
    kernels().high_pass(signal, lg, b, a, state_shift, output_shift, mem, overflow_flag);
}

}  // namespace brenvo
