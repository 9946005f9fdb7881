// The level choice: CPU detection and the words of BRENVO_KERNEL_LEVEL.
#include "level.h"

#include <cstring>

namespace brenvo {

namespace {

// The levels of this architecture, lowest first. The build says which
// instruction-set files it compiled.
#if defined(BRENVO_DSP_X86)
constexpr KernelLevel kChain[] = {KernelLevel::reference, KernelLevel::scalar, KernelLevel::sse2, KernelLevel::avx2};
#elif defined(BRENVO_DSP_ARM)
constexpr KernelLevel kChain[] = {KernelLevel::reference, KernelLevel::scalar, KernelLevel::neon};
#else
constexpr KernelLevel kChain[] = {KernelLevel::reference, KernelLevel::scalar};
#endif

// Position in kChain, -1 for a level of another architecture.
int rank(KernelLevel level) {
    int i = 0;
    for (KernelLevel l : kChain) {
        if (l == level) return i;
        i++;
    }
    return -1;
}

bool cpu_has(KernelLevel level) {
    switch (level) {
#if defined(BRENVO_DSP_X86)
    case KernelLevel::sse2:
        return __builtin_cpu_supports("sse2");
    case KernelLevel::avx2:
        return __builtin_cpu_supports("avx2");
#endif
    default:
        return true;  // the portable levels; NEON is part of every aarch64 CPU
    }
}

// The words a request may use, with the level each caps at.
struct Word {
    const char* name;
    KernelLevel cap;
};
constexpr Word kWords[] = {
    {"reference", KernelLevel::reference},
    {"scalar", KernelLevel::scalar},
#if defined(BRENVO_DSP_X86)
    {"sse2", KernelLevel::sse2},
    {"sse41", KernelLevel::sse2},  // a level of its own once, when it ran the same kernels as sse2
    {"avx2", KernelLevel::avx2},
#elif defined(BRENVO_DSP_ARM)
    {"neon", KernelLevel::neon},
#endif
};

}  // namespace

const char* kernel_level_name(KernelLevel level) {
    static const char* const names[] = {"reference", "scalar", "sse2", "avx2", "neon"};
    return names[static_cast<int>(level)];
}

KernelLevel best_kernel_level() {
#if defined(BRENVO_DSP_X86)
    __builtin_cpu_init();
#endif
    KernelLevel best = KernelLevel::reference;
    for (KernelLevel level : kChain) {
        if (!cpu_has(level)) break;
        best = level;
    }
    return best;
}

bool kernel_level_supported(KernelLevel level) {
    return rank(level) >= 0 && rank(level) <= rank(best_kernel_level());
}

bool at_least(KernelLevel level, KernelLevel floor) { return rank(floor) >= 0 && rank(level) >= rank(floor); }

LevelChoice choose_kernel_level(const char* request, KernelLevel best) {
    if (request == nullptr || request[0] == '\0') return {best, true};
    for (const Word& word : kWords)
        if (std::strcmp(request, word.name) == 0) return {rank(word.cap) < rank(best) ? word.cap : best, true};
    return {best, false};
}

}  // namespace brenvo
