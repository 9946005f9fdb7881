// Kernels of the decoder's post-processing and the excitation/LP steps the
// encoder shares with it (see KernelTable): Build_excitation, agc's scaling
// loop and Get_lsp_pol, each as reference (the codec's operators) and scalar
// (plain arithmetic under a bound, the reference when the bound fails).
#ifndef BRENVO_DECODER_POST_H
#define BRENVO_DECODER_POST_H

#include "g729a_types.h"

namespace brenvo {

// ---- agc's scaling: gain smoothed by 0.9 toward g0, sig scaled by it (Q12); returns the last gain ----
Word16 agc_scale_reference(Word16* sig, int n, Word16 gain, Word16 g0, Word32& overflow);
Word16 agc_scale_scalar(Word16* sig, int n, Word16 gain, Word16 g0, Word32& overflow);

}  // namespace brenvo

#endif
