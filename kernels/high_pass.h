// The second-order pole-zero section of the input and output high-pass
// filters, in every version (see KernelTable::high_pass).
//
// The fast version runs each sample in 64-bit arithmetic and checks every
// partial sum the operators would have saturated, then stores the state in
// the same split form; a sample whose check fails is made again with the
// exact operators. Mpy_32_16's multiplies of the low half (0..32767) never
// saturate, and its first product only for -32768 * -32768, which a
// coefficient of -32768 makes possible: such calls take the reference.
#ifndef BRENVO_HIGH_PASS_H
#define BRENVO_HIGH_PASS_H

#include "g729a_types.h"

namespace brenvo {

struct HighPassMemory;

void high_pass_reference(Word16* signal, int lg, const Word16* b, const Word16* a, int state_shift,
                         int output_shift, HighPassMemory& mem, Word32& overflow);
void high_pass_scalar(Word16* signal, int lg, const Word16* b, const Word16* a, int state_shift,
                      int output_shift, HighPassMemory& mem, Word32& overflow);

}  // namespace brenvo

#endif
