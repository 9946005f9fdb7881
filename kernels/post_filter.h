// Kernels of the decoder's post-processing, round four (see KernelTable):
// the pitch post-filter of one subframe, agc's energy, Weight_Az and the
// AVX2 versions of agc's scaling and Build_excitation, as reference (the
// codec's operators), scalar (plain arithmetic under a bound, the reference
// when it fails) and AVX2.
#ifndef BRENVO_POST_FILTER_H
#define BRENVO_POST_FILTER_H

#include "g729a_types.h"

namespace brenvo {

// ---- pit_pst_filt: 40 samples, delays t0_min..t0_max (at most PIT_MAX)
// searched on signal >> 2 (headroom for the correlations) ----
void pit_pst_filt_reference(const Word16* signal, Word16 t0_min, Word16 t0_max, Word16* signal_pst,
                            Word32& overflow);
void pit_pst_filt_scalar(const Word16* signal, Word16 t0_min, Word16 t0_max, Word16* signal_pst, Word32& overflow);
void pit_pst_filt_avx2(const Word16* signal, Word16 t0_min, Word16 t0_max, Word16* signal_pst, Word32& overflow);

// ---- agc's energy of x >> 2 and its scaling, AVX2 (the portable ones in decoder_post.h) ----
Word32 agc_energy_reference(const Word16* x, int n, Word32& overflow);
Word32 agc_energy_scalar(const Word16* x, int n, Word32& overflow);
Word32 agc_energy_avx2(const Word16* x, int n, Word32& overflow);
Word16 agc_scale_avx2(Word16* sig, int n, Word16 gain, Word16 g0, Word32& overflow);

// ---- the tilt compensation x[i] -= g x[i-1], descending, x[-1] = mem ----
void preemphasis_reference(Word16* x, Word16 g, int n, Word16 mem, Word32& overflow);
void preemphasis_scalar(Word16* x, Word16 g, int n, Word16 mem, Word32& overflow);
void preemphasis_avx2(Word16* x, Word16 g, int n, Word16 mem, Word32& overflow);

// ---- the tilt's correlations r[0] = chain of h h, r[1] = chain of h h(+1) ----
void tilt_correlations_reference(const Word16* h, int n, Word32* r, Word32& overflow);
void tilt_correlations_scalar(const Word16* h, int n, Word32* r, Word32& overflow);
// ---- decoder and shared LP conversions, round five ----
void tilt_correlations_avx2(const Word16* h, int n, Word32* r, Word32& overflow);

// The delay search's results: the largest correlation (the first of equal
// ones), its delay and the energies (L_mac chains from 1) of the delayed and
// of the current subframe.
struct PitchPostSearch {
    Word32 cor_max;
    Word32 ener;
    Word32 ener0;
    Word16 t0;
};

// The search (on signal >> 2) in plain 64-bit sums when every window's
// energy leaves room (the reference search otherwise); the SIMD versions
// fall back to it.
PitchPostSearch pit_pst_search_scalar(const Word16* signal, Word16 t0_min, Word16 t0_max, Word32& overflow);

// The filter's weights g0 (current) and gain (delayed) from the search, both
// 0..32767, by the codec's operators; false for an unvoiced subframe, which
// it copies from signal to signal_pst unfiltered.
bool pit_pst_gains(const PitchPostSearch& found, const Word16* signal, Word16* signal_pst, Word16& g0, Word16& gain,
                   Word32& overflow);
// The same in plain arithmetic (the fast versions' weights).
bool pit_pst_gains_plain(const PitchPostSearch& found, const Word16* signal, Word16* signal_pst, Word16& g0,
                         Word16& gain, Word32& overflow);

// Every version's shape: search, weights (pit_pst_gains or its plain
// version), then (voiced only) the weighted sum weigh(signal, delayed, g0,
// gain, signal_pst, overflow) over 40 samples.
template <class Search, class Gains, class Weigh>
inline void pit_pst_filt_with(Search search, Gains gains, Weigh weigh, const Word16* signal, Word16 t0_min,
                              Word16 t0_max, Word16* signal_pst, Word32& overflow) {
    const PitchPostSearch found = search(signal, t0_min, t0_max, overflow);
    Word16 g0, gain;
    if (!gains(found, signal, signal_pst, g0, gain, overflow)) return;
    weigh(signal, signal - found.t0, g0, gain, signal_pst, overflow);
}

}  // namespace brenvo

#endif
