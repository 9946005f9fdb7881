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

#include "g729a_types.h"

namespace brenvo {

struct HighPassMemory;

// From lowest; the instruction-set levels of one architecture build on each other.
enum class KernelLevel { reference, scalar, sse2, sse41, avx2, neon };

struct KernelTable {
    // acc after the chain acc = L_mac(acc, x[i], y[i]) for i = 0..n-1. Sets
    // overflow to 1 when a step saturates and leaves it alone otherwise.
    Word32 (*mac_chain)(Word32 acc, const Word16* x, const Word16* y, int n, Word32& overflow);

    // ---- decoder and shared filters ----
    // The codec's Syn_filt: y[0..lg-1] = x through 1/A(z) (a: 11 Q12 values)
    // from mem (10 values, oldest first); mem = the last 10 outputs when
    // update != 0. lg <= 90; y may be x and mem may lie in the same array.
    // Only ever sets overflow, like the operators it runs.
    void (*syn_filt)(const Word16* a, const Word16* x, Word16* y, int lg, Word16* mem, int update,
                     Word32& overflow);
    // The codec's Residu: y[0..lg-1] = x through A(z) (a: 11 Q12 values),
    // x[-10..-1] readable, y apart from x[-10..lg-1]. Only ever sets overflow.
    void (*residu)(const Word16* a, const Word16* x, Word16* y, int lg, Word32& overflow);
    // The codec's Pred_lt_3: exc[0..L_subfr-1] = the past excitation read
    // T0 + frac/3 back (frac -1..1), ascending, so short delays read the
    // call's own outputs. overflow as its operators leave it.
    void (*pred_lt_3)(Word16* exc, int T0, int frac, int L_subfr, Word32& overflow);
    // The codec's High_pass: lg samples in place through the section b/a
    // (3 values each) from mem, which it updates. overflow as its operators leave it.
    void (*high_pass)(Word16* signal, int lg, const Word16* b, const Word16* a, int state_shift,
                      int output_shift, HighPassMemory& mem, Word32& overflow);
};

// The table of this process, chosen on first use; thread-safe.
const KernelTable& kernels();

// Level of kernels().
KernelLevel kernel_level();

// "reference", "scalar", "sse2", "sse41", "avx2" or "neon".
const char* kernel_level_name(KernelLevel level);

// True when this build and this CPU can run the level.
bool kernel_level_supported(KernelLevel level);

// The table of a supported level (tests compare the levels with each other).
KernelTable kernel_table(KernelLevel level);

// The level that BRENVO_KERNEL_LEVEL = request gives (request may be null)
// when best is the highest level this CPU supports.
KernelLevel choose_kernel_level(const char* request, KernelLevel best);

}  // namespace brenvo

#endif
