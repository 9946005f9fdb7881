// Hot kernels of the codec, chosen once per process by instruction set.
//
// Every kernel has a reference version (the straightforward loop of basic
// operators that made the golden files), a fast portable version and, where
// it pays, versions per instruction set. All versions of a kernel give the
// same result and leave the overflow flag exactly as the reference does, on
// every input. The codec calls kernels only through kernels().
//
// BRENVO_KERNEL_LEVEL caps the level: reference, scalar (fast portable code,
// no SIMD), sse2, sse41, avx2 (x86-64) or neon (aarch64). A level this CPU
// lacks gives the highest one below it; any other value (a typo, an
// instruction set of another architecture) gives reference, the exact
// portable path. Unset or empty means the best level the CPU has.
//
// A new kernel: a member below; its reference and scalar versions in
// kernels/NAME.cpp and SIMD versions in kernels/NAME_<isa>.cpp (intrinsics
// and internal-linkage helpers only); one line per level in kernel_table()
// (dispatch.cpp); the files in the kernel section of CMakeLists.txt; and a
// test through brenvo_test::expect_levels_match_reference (tests/kernels/).
#ifndef BRENVO_KERNELS_H
#define BRENVO_KERNELS_H

#include <atomic>

#include "g729a_types.h"
#include "level.h"

namespace brenvo {



struct KernelTable {
    // The decoder's pitch post-filter of 40 samples (kernels/post_filter.h):
    // the delay of t0_min..t0_max (at most PIT_MAX) with the largest
    // correlation of signal >> 2 and signal_pst (apart from signal) = signal
    // weighted with its delayed self, or signal itself when the correlation
    // is too weak. signal has PIT_MAX samples of history.
    void (*pit_pst_filt)(const Word16* signal, Word16 t0_min, Word16 t0_max, Word16* signal_pst,
                         Word32& overflow);
    // agc's scaling: per sample gain = 0.9 gain + g0, sig[i] scaled by gain (Q12); returns the last gain.
    Word16 (*agc_scale)(Word16* sig, int n, Word16 gain, Word16 g0, Word32& overflow);
    // agc's energy: the chain of L_mac from 0 over x[i] >> 2, i = 0..n-1,
    // a subframe (40 values) at a time (kernels/decoder_post.h).
    Word32 (*agc_energy)(const Word16* x, int n, Word32& overflow);
    // The post-filter's tilt compensation: x[i] -= g x[i-1] (Q15) in place
    // for i = n-1 down to 0 (n >= 1), x[-1] being mem.
    void (*preemphasis)(Word16* x, Word16 g, int n, Word16 mem, Word32& overflow);
    // The tilt's correlations of h[0..n-1]: r[0] = the chain of L_mac from 0
    // over h[i] h[i], r[1] the one over h[i] h[i+1] (n-1 terms).
    void (*tilt_correlations)(const Word16* h, int n, Word32* r, Word32& overflow);
    // The codec's agc as one call: sig_out[0..n-1] scaled toward the level of
    // sig_in by a gain smoothed per sample from past_gain; returns the new
    // past_gain (0 for a silent sig_out, left unscaled); overflow as its
    // operators leave it.
    Word16 (*agc)(const Word16* sig_in, Word16* sig_out, int n, Word16 past_gain, Word32& overflow);
    // Weight_Az of a[0..M] by two factors in one call: ap1 by gamma1, then
    // ap2 by gamma2; overflow as the two calls leave it.
    void (*weight_az_pair)(const Word16* a, Word16 gamma1, Word16 gamma2, Word16* ap1, Word16* ap2, Word32& overflow);
};

namespace kernel_choice {
// The table of this process once chosen (null before); choose() chooses it.
extern std::atomic<const KernelTable*> chosen;
const KernelTable& choose();
}  // namespace kernel_choice

// The table of this process, chosen on first use; thread-safe. Inline: the
// codec looks it up before every kernel call, so after the first call it is
// one load.
inline const KernelTable& kernels() {
    const KernelTable* table = kernel_choice::chosen.load(std::memory_order_acquire);
#if defined(__GNUC__) || defined(__clang__)
    if (__builtin_expect(table != nullptr, 1)) return *table;
#else
    if (table != nullptr) return *table;
#endif
    return kernel_choice::choose();
}

// The table of a supported level (tests compare the levels with each other).
KernelTable kernel_table(KernelLevel level);

}  // namespace brenvo

#endif
