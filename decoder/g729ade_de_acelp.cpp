// Fixed-codebook decoding: four signed unit pulses on interleaved tracks.
#include "G729ADecoder.h"
#include "kernels.h"

namespace brenvo {

// index: 13 bits, 3 per pulse (pulse 3 has 4: its track bit first).
// sign: 4 bits, bit k = pulse k positive. cod[40] in Q13.
void G729ADecoder::Decod_ACELP(Word16 sign, Word16 index, Word16 cod[]) {
    kernels().decod_acelp(sign, index, cod, overflow_flag);
}

}  // namespace brenvo
