/*
 * Checks how a kernel level is chosen, both for the running process and for made-up inputs. The
 * first test repeats the choice from the environment variable and the best supported level, and
 * expects the active level to equal it. The second feeds a table of requests and best levels
 * straight to the chooser, so it doesn't depend on the environment.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kernels.h"

using brenvo::choose_kernel_level;
using brenvo::KernelLevel;

namespace {

// The highest level of this build and CPU.
KernelLevel best_supported() {
    // Each supported level overwrites the one before, so the list must run from lowest to highest.
    // With none supported, reference remains.
    KernelLevel best = KernelLevel::reference;
    for (KernelLevel level : {KernelLevel::scalar, KernelLevel::sse2, KernelLevel::sse41, KernelLevel::avx2,
                              KernelLevel::neon})
        if (brenvo::kernel_level_supported(level)) best = level;
    return best;
}

TEST(KernelLevel, ActiveLevelIsPrintedAndFollowsTheRequest) {
    const char* request = std::getenv("BRENVO_KERNEL_LEVEL");
    std::printf("kernel level: %s (BRENVO_KERNEL_LEVEL=%s)\n", brenvo::kernel_level_name(brenvo::kernel_level()),
                request ? request : "");
    // An unset variable reaches the chooser as a null pointer, a case the table below also covers.
    EXPECT_EQ(brenvo::kernel_level(), choose_kernel_level(request, best_supported()));
    // A CI run at a level must really run at it.
    for (KernelLevel level : {KernelLevel::reference, KernelLevel::scalar, KernelLevel::sse2, KernelLevel::sse41,
                              KernelLevel::avx2, KernelLevel::neon}) {
        // Applies only when the request names a supported level exactly; a capped or unknown
        // request is left to the expectation above.
        if (request && std::strcmp(request, brenvo::kernel_level_name(level)) == 0 &&
            brenvo::kernel_level_supported(level)) {
            EXPECT_EQ(brenvo::kernel_level(), level);
        }
    }
}

TEST(KernelLevel, RequestsCapTheLevelAndUnknownOnesGiveReference) {
    // Null and empty requests keep the best level. Names match exactly, so a capital or a trailing
    // space gives reference. A known name above the best is lowered to it: "avx2" with best sse41
    // gives sse41. A name from the other architecture counts as unknown, so "neon" on x86 gives
    // reference even with best avx2.
    const struct {
        const char* request;
        KernelLevel best, expected;
    } cases[] = {
        {nullptr, KernelLevel::scalar, KernelLevel::scalar},
        {"", KernelLevel::scalar, KernelLevel::scalar},
        {"reference", KernelLevel::scalar, KernelLevel::reference},
        {"scalar", KernelLevel::scalar, KernelLevel::scalar},
        {"bogus", KernelLevel::scalar, KernelLevel::reference},
        {"Scalar", KernelLevel::scalar, KernelLevel::reference},
        {"scalar ", KernelLevel::scalar, KernelLevel::reference},
#if defined(__x86_64__)
        {"neon", KernelLevel::avx2, KernelLevel::reference},
        {"avx2", KernelLevel::sse41, KernelLevel::sse41},
        {"sse41", KernelLevel::avx2, KernelLevel::sse41},
        {"sse2", KernelLevel::scalar, KernelLevel::scalar},
#elif defined(__aarch64__)
        {"avx2", KernelLevel::neon, KernelLevel::reference},
        {"neon", KernelLevel::scalar, KernelLevel::scalar},
#endif
    };
    for (const auto& c : cases) {
        if (!brenvo::kernel_level_supported(c.best)) continue;  // portable-only build
        EXPECT_EQ(choose_kernel_level(c.request, c.best), c.expected)
            << "request \"" << (c.request ? c.request : "(unset)") << "\", best "
            << brenvo::kernel_level_name(c.best);
    }
}

}  // namespace
