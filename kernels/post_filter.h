// Kernels of the decoder's post-filter, round four (see KernelTable): the
// pitch post-filter of one subframe, as reference (the codec's operators),
// scalar (plain arithmetic under a bound, the reference when it fails) and
// AVX2.
#ifndef BRENVO_POST_FILTER_H
#define BRENVO_POST_FILTER_H

#include "g729a_types.h"

namespace brenvo {

// ---- pit_pst_filt: 40 samples, delays t0_min..t0_max searched on scal_sig ----
void pit_pst_filt_reference(const Word16* signal, const Word16* scal_sig, Word16 t0_min, Word16 t0_max,
                            Word16* signal_pst, Word32& overflow);
void pit_pst_filt_scalar(const Word16* signal, const Word16* scal_sig, Word16 t0_min, Word16 t0_max,
                         Word16* signal_pst, Word32& overflow);
void pit_pst_filt_avx2(const Word16* signal, const Word16* scal_sig, Word16 t0_min, Word16 t0_max,
                       Word16* signal_pst, Word32& overflow);

// The delay search's results: the largest correlation (the first of equal
// ones), its delay and the energies (L_mac chains from 1) of the delayed and
// of the current subframe.
struct PitchPostSearch {
    Word32 cor_max;
    Word32 ener;
    Word32 ener0;
    Word16 t0;
};

// The search in plain 64-bit sums when every window's energy leaves room
// (the reference search otherwise); the SIMD versions fall back to it.
PitchPostSearch pit_pst_search_scalar(const Word16* scal_sig, Word16 t0_min, Word16 t0_max, Word32& overflow);

// The filter's weights g0 (current) and gain (delayed) from the search, both
// 0..32767, by the codec's operators; false for an unvoiced subframe, which
// it copies from signal to signal_pst unfiltered.
bool pit_pst_gains(const PitchPostSearch& found, const Word16* signal, Word16* signal_pst, Word16& g0, Word16& gain,
                   Word32& overflow);

}  // namespace brenvo

#endif
