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

// ---- Get_lsp_pol: f[0..5] (Q24) of the product of (1 - 2 lsp z^-1 + z^-2) over lsp[0,2,..,8] ----
void lsp_pol_reference(const Word16* lsp, Word32* f, Word32& overflow);
void lsp_pol_scalar(const Word16* lsp, Word32* f, Word32& overflow);

// ---- decoder and shared filters, round six ----
// ---- Lsp_Az: a[0..10] (Q12) from the two polynomials of lsp[0..9] ----
void lsp_az_reference(const Word16* lsp, Word16* a, Word32& overflow);
void lsp_az_scalar(const Word16* lsp, Word16* a, Word32& overflow);

}  // namespace brenvo

#endif
