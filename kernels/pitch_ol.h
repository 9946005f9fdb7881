// The open-loop pitch search in every version (see KernelTable::pitch_ol).
//
// Fast versions scale the weighted speech as the reference does and split it
// into its even and odd samples, so that the correlation of every delay, which
// takes every second sample, is a contiguous dot product of 40 terms. One
// bound covers them all: with A the energy of the frame's even samples and P
// the larger energy of the even or the odd samples of the whole buffer, no
// chain of 40 products doubled can reach 2 sqrt(A P) < 2^31 - 1 (Cauchy-
// Schwarz) when A P <= 2^60 - 2^30; then no L_mac of any correlation
// saturates and the plain sums are exact. Buffers outside the bound, and
// other sizes than the codec's, take the reference.
//
// Instruction-set files include only this header and their intrinsics.
#ifndef BRENVO_PITCH_OL_H
#define BRENVO_PITCH_OL_H

#include <cstdint>

#include "g729a_types.h"

namespace brenvo {

Word16 pitch_ol_reference(const Word16* signal, Word16 pit_max, Word16 L_frame, Word32& overflow);
Word16 pitch_ol_scalar(const Word16* signal, Word16 pit_max, Word16 L_frame, Word32& overflow);
Word16 pitch_ol_avx2(const Word16* signal, Word16 pit_max, Word16 L_frame, Word32& overflow);
Word16 pitch_ol_neon(const Word16* signal, Word16 pit_max, Word16 L_frame, Word32& overflow);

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

}  // namespace brenvo

#endif
