// The pitch family: the multiply-accumulate chain of Dot_Product and of the
// correlations, the open-loop pitch search and the closed-loop search's
// integer delay.
//
// Each entry's reference version is the codec's own statement of the routine:
// the chain in common/util.cpp (the correlations of both codecs are made of
// it), the two searches in encoder/g729aen_pitch_a.cpp. The fast portable
// versions are in pitch.cpp, the instruction-set versions in
// x86/pitch_<isa>.cpp and arm/pitch_neon.cpp.
#ifndef BRENVO_DSP_PITCH_H
#define BRENVO_DSP_PITCH_H

#include <cstdint>

#include "level.h"
#include "plain_arith.h"
#include "versions.h"

namespace brenvo {

class Operators;

// acc after the chain acc = L_mac(acc, x[i], y[i]) for i = 0..n-1. Sets
// overflow to 1 when a step saturates and leaves it alone otherwise.
using MacChain = Word32(Word32 acc, const Word16* x, const Word16* y, int n, Word32& overflow);
// Pitch_ol_fast: the open-loop pitch delay (20..143) of signal[-pit_max ..
// L_frame-1] (pit_max 143, since the delays searched reach that far back;
// L_frame at most 80); every correlation and energy takes every second
// sample. The flag as the search's operators leave it: its last operator,
// a sub, writes it.
using PitchOl = Word16(const Word16* signal, Word16 pit_max, Word16 L_frame, Word32& overflow);
// Pitch_fr3_fast's integer delay: of t_min..t_max the first with the largest
// correlation sum_{i<40} L_mac of dn[i] exc[i-t] (t_min for an empty range).
// Reads exc[-t_max .. 39-t_min]. The flag as the search's L_mac and L_sub
// steps leave it.
using PitchSearch = Word16(const Word16* dn, const Word16* exc, Word16 t_min, Word16 t_max, Word32& overflow);

// The table (pitch.cpp fills it): its entries, in its order.
#define BRENVO_DSP_PITCH_ENTRIES(X) \
    X(MacChain, mac_chain) \
    X(PitchOl, pitch_ol) \
    X(PitchSearch, pitch_search)
BRENVO_DSP_TABLE(PitchKernels, pitch, BRENVO_DSP_PITCH_ENTRIES);

// ---- The multiply-accumulate chain ----
// Fast versions rely on one bound: |2xy| <= x^2 + y^2, so when
// |acc| + sum x^2 + sum y^2 <= MAX_32 no partial sum of the chain can leave
// the 32-bit range (nor can a single product be -32768 * -32768), nothing
// saturates, the flag stays as it is and any order of additions gives the
// exact result. Inputs outside the bound take the reference.
//
// SIMD versions sum the energies in 32-bit lanes. A lane grows by at most
// 2^31 a step, so it cannot wrap before it reaches 2^31, which alone breaks
// the bound: a lane ever at 2^31 or above (top bit seen) means fall back.

// Plain sums of a chain's products (not doubled) and of its squares x^2 + y^2.
struct MacChainSums {
    int64_t xy = 0;
    int64_t squares = 0;
};

// The chain's result from the sums of its first `done` terms: adds the
// rest, then checks the bound and takes the reference if it fails.
static inline Word32 mac_chain_finish(MacChainSums s, int done, Word32 acc, const Word16* x, const Word16* y, int n,
                                      Word32& overflow) {
#pragma GCC unroll 4
    for (int i = done; i < n; i++) {
        const int32_t a = x[i];
        const int32_t b = y[i];
        s.xy += a * b;
        // Each square is at most 2^30, so their sum fits 32 unsigned bits.
        s.squares += static_cast<uint32_t>(a * a) + static_cast<uint32_t>(b * b);
    }
    if (detail::magnitude(int64_t{acc}) + s.squares > MAX_32) return mac_chain_reference(acc, x, y, n, overflow);
    return static_cast<Word32>(acc + 2 * s.xy);
}

// ---- Pitch_ol_fast ----
// Fast versions scale the weighted speech as the reference does and split it
// into its even and odd samples, so that the correlation of every delay, which
// takes every second sample, is a contiguous dot product of 40 terms. One
// bound covers them all: with A the energy of the frame's even samples and P
// the larger energy of the even or the odd samples of the whole buffer, no
// chain of 40 products doubled can reach 2 sqrt(A P) < 2^31 - 1 (Cauchy-
// Schwarz) when A P <= 2^60 - 2^30; then no L_mac of any correlation
// saturates and the plain sums are exact. Buffers outside the bound, and
// other sizes than the codec's, take the reference. The normalisation of the
// three sections' maxima and the decision between them run the reference's
// own steps (encoder/g729aen_pitch_a.cpp).

// A section's maximum times 1/sqrt(the energy at its delay).
Word16 pitch_ol_normalised(Operators& op, Word32 max, Word32 ener);
// The delay of the three sections' normalised maxima; its last operator, a
// sub, writes the flag.
Word16 pitch_ol_decide(Operators& op, Word16 T1, Word16 max1, Word16 T2, Word16 max2, Word16 T3, Word16 max3);

// out[k] = sum of x[i] * y[i - k] over i = 0..n-1, for k = 0..count-1, in
// plain 32-bit arithmetic (the caller has bounded every partial sum); n is a
// multiple of 8. Versions that take 8 delays a pass may read y[-K .. n + 8]
// with K = count rounded up to a multiple of 8, less 1, when count >= 8.
using OlCorrelations = void (*)(const Word16* x, const Word16* y, int n, int count, Word32* out);

// The routines of one instruction set that the fast search runs on:
// - split: even[m] = signal[2m - 144] for m = 1..111, odd[m] = signal[2m - 143]
//   for m = 0..111 (signal[-143 .. 79] is read, even[0] is left alone);
// - energy: the sum of v[i]^2, i < n, exactly (n a multiple of 8);
// - first_max: the index of the first largest of v[0..n-1], 0 < n <= 32.
struct OlKernels {
    OlCorrelations correlations;
    void (*split)(const Word16* signal, Word16* even, Word16* odd);
    int64_t (*energy)(const Word16* v, int n);
    int (*first_max)(const Word32* v, int n);
};

// The portable split, energy and first maximum, for instruction sets without
// their own.
void pitch_ol_split_portable(const Word16* signal, Word16* even, Word16* odd);
int64_t pitch_ol_energy_portable(const Word16* v, int n);
int pitch_ol_first_max_portable(const Word32* v, int n);

// The fast search on the routines of one instruction set.
Word16 pitch_ol_with(const OlKernels& isa, const Word16* signal, Word16 pit_max, Word16 L_frame, Word32& overflow);

// ---- Pitch_fr3_fast's integer delay ----
// The fast versions sum the correlations plainly under products_bound for dn
// and every sample the delays read.

// The choice among the exact correlations corr[t - t_min] with the
// reference's L_sub comparisons: sets overflow where one saturates.
static inline Word16 pitch_choice(const int32_t* corr, Word16 t_min, Word16 t_max, Word32& overflow) {
    int32_t max = MIN_32;
    Word16 t0 = t_min;
    for (int t = t_min; t <= t_max; t++) {
        const int64_t diff = static_cast<int64_t>(corr[t - t_min]) - max;
        if (diff > MAX_32 || diff < MIN_32) overflow = 1;
        if (diff > 0) {
            max = corr[t - t_min];
            t0 = static_cast<Word16>(t);
        }
    }
    return t0;
}

}  // namespace brenvo

#endif
