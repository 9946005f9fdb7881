// The post-filter family: the decoder's pitch post-filter of a subframe,
// the two bandwidth expansions of its filter, the tilt's correlations and
// compensation, and the gain control.
//
// Each entry's reference version is the codec's own statement of the routine
// (decoder/g729ade_postfilt.cpp); the fast portable versions are in
// postfilter.cpp, the instruction-set versions in x86/postfilter_<isa>.cpp.
#ifndef BRENVO_DSP_POSTFILTER_H
#define BRENVO_DSP_POSTFILTER_H

#include <cstdint>

#include "level.h"
#include "plain_arith.h"
#include "rare_path.h"
#include "versions.h"

namespace brenvo {

// pit_pst_filt: the long-term post-filter of 40 samples: the delay of
// t0_min..t0_max (at most PIT_MAX) with the largest correlation of
// signal >> 2 (headroom for the correlations), and signal_pst (apart from
// signal) = signal weighted with its delayed self, or signal itself when the
// correlation is too weak. signal has PIT_MAX samples of history. The flag
// as its operators leave it.
using PitPstFilt = void(const Word16* signal, Word16 t0_min, Word16 t0_max, Word16* signal_pst, Word32& overflow);
// Weight_Az of a[0..M] by two factors in one call: ap1 by gamma1, then ap2
// by gamma2; overflow as the two calls leave it (they only ever set it).
using WeightAzPair = void(const Word16* a, Word16 gamma1, Word16 gamma2, Word16* ap1, Word16* ap2,
                          Word32& overflow);
// The tilt's correlations of h[0..n-1] (n >= 1): r[0] = the chain of L_mac
// from 0 over h[i] h[i], r[1] the one over h[i] h[i+1] (n-1 terms). They
// only ever set the flag.
using TiltCorrelations = void(const Word16* h, int n, Word32* r, Word32& overflow);
// preemphasis: the tilt compensation x[i] -= g x[i-1] (Q15) in place for
// i = n-1 down to 0 (n >= 1), x[-1] being mem. Every sub() writes the flag:
// sample 0's decides it.
using Preemphasis = void(Word16* x, Word16 g, int n, Word16 mem, Word32& overflow);
// agc: sig_out[0..n-1] scaled toward the level of sig_in by a gain smoothed
// per sample from past_gain; returns the new past_gain (0 for a silent
// sig_out, left unscaled); overflow as its operators leave it.
using Agc = Word16(const Word16* sig_in, Word16* sig_out, int n, Word16 past_gain, Word32& overflow);

// The table (postfilter.cpp fills it): its entries, in its order.
#define BRENVO_DSP_POSTFILTER_ENTRIES(X) \
    X(PitPstFilt, pit_pst_filt) \
    X(WeightAzPair, weight_az_pair) \
    X(TiltCorrelations, tilt_correlations) \
    X(Preemphasis, preemphasis) \
    X(Agc, agc)
BRENVO_DSP_TABLE(PostFilterKernels, postfilter, BRENVO_DSP_POSTFILTER_ENTRIES);

// agc's two parts, which agc runs within itself (no table entries; their
// versions are here for the tests and for the fast agc versions):
// agc_energy, the chain of L_mac from 0 over x[i] >> 2, i = 0..n-1, a
// subframe (40 values) at a time; agc_scale, per sample gain = 0.9 gain +
// g0 and sig[i] scaled by gain (Q12), returning the last gain.
using AgcEnergy = Word32(const Word16* x, int n, Word32& overflow);
using AgcScale = Word16(Word16* sig, int n, Word16 gain, Word16 g0, Word32& overflow);
BRENVO_DSP_VERSIONS(AgcEnergy, agc_energy);
BRENVO_DSP_VERSIONS(AgcScale, agc_scale);

constexpr Word16 GAMMAP = 16384;      // 0.5 Q15, the pitch post-filter's weight
constexpr Word16 INV_GAMMAP = 21845;  // 1/(1+GAMMAP) Q15
constexpr Word16 GAMMAP_2 = 10923;    // GAMMAP/(1+GAMMAP) Q15
constexpr Word16 AGC_FAC = 29491;     // 0.9 Q15: the gain's smoothing
constexpr Word16 AGC_FAC1 = 3276;     // 0.1 Q15: the target gain's factor

// ---- The pitch post-filter ----
// The delay search's results: the largest correlation (the first of equal
// ones), its delay and the energies (L_mac chains from 1) of the delayed and
// of the current subframe.
struct PitchPostSearch {
    Word32 cor_max;
    Word32 ener;
    Word32 ener0;
    Word16 t0;
};

// The reference's search (decoder/g729ade_postfilt.cpp).
PitchPostSearch pit_pst_search_reference(const Word16* signal, Word16 t0_min, Word16 t0_max, Word32& overflow);

// The search (on signal >> 2) in plain 64-bit sums when every window's
// energy leaves room (the reference search otherwise); the SIMD versions
// fall back to it.
PitchPostSearch pit_pst_search_scalar(const Word16* signal, Word16 t0_min, Word16 t0_max, Word32& overflow);

// The filter's weights g0 (current) and gain (delayed) from the search, both
// 0..32767, by the reference's operators (decoder/g729ade_postfilt.cpp);
// false for an unvoiced subframe, which it copies from signal to signal_pst
// unfiltered.
bool pit_pst_gains(const PitchPostSearch& found, const Word16* signal, Word16* signal_pst, Word16& g0, Word16& gain,
                   Word32& overflow);
// The same in plain arithmetic (the fast versions' weights).
bool pit_pst_gains_plain(const PitchPostSearch& found, const Word16* signal, Word16* signal_pst, Word16& g0,
                         Word16& gain, Word32& overflow);

// Every version's shape: search, weights (pit_pst_gains or its plain
// version), then (voiced only) the weighted sum weigh(signal, delayed, g0,
// gain, signal_pst, overflow) over 40 samples.
template <class Search, class Gains, class Weigh>
static void pit_pst_filt_with(Search search, Gains gains, Weigh weigh, const Word16* signal, Word16 t0_min,
                              Word16 t0_max, Word16* signal_pst, Word32& overflow) {
    const PitchPostSearch found = search(signal, t0_min, t0_max, overflow);
    Word16 g0, gain;
    if (!gains(found, signal, signal_pst, g0, gain, overflow)) return;
    weigh(signal, signal - found.t0, g0, gain, signal_pst, overflow);
}

// ---- agc ----
// The fast versions make the target gain in plain arithmetic
// (normalisations as leading-zero counts, div_s a division, Inv_sqrt's table
// interpolation shared with Gain_predict's, the one shift left that can
// saturate a clamp). Its flag effects are dead: the scaling writes the flag
// for every sample.

// agc's target gain g0 (0.1 sqrt(E_in / E_out), Q12) from the two energies,
// e_out > 0 and e_in >= 0, value for value as the operators make it
// (postfilter.cpp).
Word16 agc_target_gain(Word32 e_out, Word32 e_in);

// agc with the energy and scaling kernels given, the target gain plain.
template <typename Energy, typename Scale>
static Word16 agc_with(Energy energy, Scale scale, const Word16* sig_in, Word16* sig_out, int n, Word16 past_gain,
                Word32& overflow) {
    const Word32 e_out = energy(sig_out, n, overflow);
    if (e_out == 0) {
        BRENVO_RARE_PATH(AgcSilentOutput);
        return 0;
    }
    const Word32 e_in = energy(sig_in, n, overflow);
    Word16 g0 = 0;
    if (e_in == 0)
        BRENVO_RARE_PATH(AgcSilentReference);
    else
        g0 = agc_target_gain(e_out, e_in);
    return scale(sig_out, n, past_gain, g0, overflow);
}

}  // namespace brenvo

#endif
