// The kernel levels: which versions of the DSP layer's kernels a process
// runs, chosen once from the CPU and BRENVO_KERNEL_LEVEL (level.cpp).
//
// reference: the codec's own statement of each routine, operator by
// operator (the code that made the golden files); scalar: fast portable
// C++, no SIMD; then the instruction sets of the architecture built for,
// each level running the kernels of every level below it that it does not
// replace: sse2, avx2 on x86-64, neon on aarch64.
#ifndef BRENVO_DSP_LEVEL_H
#define BRENVO_DSP_LEVEL_H

namespace brenvo {

enum class KernelLevel { reference, scalar, sse2, avx2, neon };

// "reference", "scalar", "sse2", "avx2" or "neon".
const char* kernel_level_name(KernelLevel level);

// True when this build and this CPU can run the level.
bool kernel_level_supported(KernelLevel level);

// The highest level this build and this CPU can run.
KernelLevel best_kernel_level();

// True when level, of this architecture, runs the kernels of floor: floor
// is a level of this architecture at or below it.
bool at_least(KernelLevel level, KernelLevel floor);

// What BRENVO_KERNEL_LEVEL = request gives when best is the highest level
// this CPU supports. Unset or empty: best. A level's name caps the level at
// it (the highest one below it that the CPU has); "sse41" caps it at the
// highest level below SSE4.1 (no kernel needs more than SSE2 there). Any
// other word (a typo, a level of another architecture) gives best, with
// recognised false so that the caller can say so.
struct LevelChoice {
    KernelLevel level;
    bool recognised;
};
LevelChoice choose_kernel_level(const char* request, KernelLevel best);

}  // namespace brenvo

#endif
