// Kernels of the decoder loop, round eight (see KernelTable): the whole of
// agc (both energies, the target gain and the scaling in one call), the
// post-filter's two weightings of one filter, Decod_ACELP and Dec_gain, as reference (the codec's
// operators), scalar and AVX2 (agc's shared plain arithmetic in agc_gain.h).
#ifndef BRENVO_DECODER_LOOP_H
#define BRENVO_DECODER_LOOP_H

#include "g729a_types.h"

namespace brenvo {

// ---- agc: sig_out scaled toward the level of sig_in, the gain smoothed
// from past_gain; returns the new past_gain ----
Word16 agc_reference(const Word16* sig_in, Word16* sig_out, int n, Word16 past_gain, Word32& overflow);
Word16 agc_scalar(const Word16* sig_in, Word16* sig_out, int n, Word16 past_gain, Word32& overflow);
Word16 agc_avx2(const Word16* sig_in, Word16* sig_out, int n, Word16 past_gain, Word32& overflow);

// ---- Weight_Az of one filter by two factors: ap1 = a weighted by gamma1,
// ap2 by gamma2, both of order M ----
void weight_az_pair_reference(const Word16* a, Word16 gamma1, Word16 gamma2, Word16* ap1, Word16* ap2,
                              Word32& overflow);
void weight_az_pair_scalar(const Word16* a, Word16 gamma1, Word16 gamma2, Word16* ap1, Word16* ap2, Word32& overflow);
void weight_az_pair_avx2(const Word16* a, Word16 gamma1, Word16 gamma2, Word16* ap1, Word16* ap2, Word32& overflow);

}  // namespace brenvo

#endif
