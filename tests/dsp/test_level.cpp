// The level choice: the words of BRENVO_KERNEL_LEVEL and the level a run really has.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dsp.h"

using brenvo::choose_kernel_level;
using brenvo::KernelLevel;

namespace {

// Compares the level in use with what the chooser gives for the same request and the best level
// here, so the check also holds when the variable is unset and request is null.
TEST(KernelLevel, ActiveLevelIsPrintedAndFollowsTheRequest) {
    const char* request = std::getenv("BRENVO_KERNEL_LEVEL");
    std::printf("kernel level: %s (BRENVO_KERNEL_LEVEL=%s)\n", brenvo::kernel_level_name(brenvo::kernel_level()),
                request ? request : "");
    EXPECT_EQ(brenvo::kernel_level(), choose_kernel_level(request, brenvo::best_kernel_level()).level);
    // A CI run at a level must really run at it.
    for (KernelLevel level :
         {KernelLevel::reference, KernelLevel::scalar, KernelLevel::sse2, KernelLevel::avx2, KernelLevel::neon}) {
        // The check above would still pass if the chooser wrongly lowered a supported level, since
        // both sides would agree; this one compares with the named level itself. An unset
        // variable, or a word that is no level's name, matches nothing here.
        if (request && std::strcmp(request, brenvo::kernel_level_name(level)) == 0 &&
            brenvo::kernel_level_supported(level)) {
            EXPECT_EQ(brenvo::kernel_level(), level);
        }
    }
}

// The best level is passed in, so a row can pose as a lesser machine than the host: "avx2" with
// best sse2 must give sse2.
TEST(KernelLevel, RequestsCapTheLevelAndUnknownWordsGiveTheBest) {
    const struct {
        const char* request;
        KernelLevel best, expected;
        // Whether the word is known on this architecture, not whether it was granted: on x86-64
        // "avx2" capped to sse2 is still true, while "neon" is false.
        bool recognised;
    } cases[] = {
        {nullptr, KernelLevel::scalar, KernelLevel::scalar, true},
        {"", KernelLevel::scalar, KernelLevel::scalar, true},
        {"reference", KernelLevel::scalar, KernelLevel::reference, true},
        {"scalar", KernelLevel::scalar, KernelLevel::scalar, true},
        {"bogus", KernelLevel::scalar, KernelLevel::scalar, false},
        {"Scalar", KernelLevel::scalar, KernelLevel::scalar, false},
        {"scalar ", KernelLevel::scalar, KernelLevel::scalar, false},
        {"reference", KernelLevel::reference, KernelLevel::reference, true},
#if defined(__x86_64__)
        {"neon", KernelLevel::avx2, KernelLevel::avx2, false},
        {"avx2", KernelLevel::sse2, KernelLevel::sse2, true},
        {"sse41", KernelLevel::avx2, KernelLevel::sse2, true},
        {"sse41", KernelLevel::scalar, KernelLevel::scalar, true},
        {"sse2", KernelLevel::scalar, KernelLevel::scalar, true},
        {"avx512", KernelLevel::avx2, KernelLevel::avx2, false},
#elif defined(__aarch64__)
        {"avx2", KernelLevel::neon, KernelLevel::neon, false},
        {"neon", KernelLevel::scalar, KernelLevel::scalar, true},
#endif
    };
    for (const auto& c : cases) {
        // Tests the row's best level, not the expected one: without avx2 support the "sse41" row
        // with best avx2 is dropped, even though it expects sse2.
        if (!brenvo::kernel_level_supported(c.best)) continue;  // portable-only build
        const brenvo::LevelChoice got = choose_kernel_level(c.request, c.best);
        // A null request can't be appended to a std::string; "(unset)" also tells that row from
        // the empty word, and the quotes show the trailing space in "scalar ".
        const std::string what = std::string("request \"") + (c.request ? c.request : "(unset)") + "\", best " +
                                 brenvo::kernel_level_name(c.best);
        EXPECT_EQ(got.level, c.expected) << what;
        EXPECT_EQ(got.recognised, c.recognised) << what;
    }
}

}  // namespace
