#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "G729ACodecBase.h"
#include "filter_cases.h"
#include "level_check.h"
#include "tab_ld8a.h"

using brenvo::HighPassMemory;
using brenvo::KernelTable;
using brenvo::Word16;
using brenvo::Word32;
using brenvo_test::alternating;
using brenvo_test::random_samples;

namespace {

struct Section {
    std::string name;
    const Word16* b;
    const Word16* a;
    int state_shift, output_shift;
};

// The encoder's input filter and the decoder's output filter.
const Section kSections[] = {{"input", brenvo::b140, brenvo::a140, 3, 0},
                             {"output", brenvo::b100, brenvo::a100, 2, 1}};

// Outputs, then the memory after the call.
std::vector<Word16> run(const KernelTable& t, const Section& s, std::vector<Word16> x, HighPassMemory mem, Word32& flag) {
    t.high_pass(x.data(), static_cast<int>(x.size()), s.b, s.a, s.state_shift, s.output_shift, mem, flag);
    x.insert(x.end(), {mem.y2_hi, mem.y2_lo, mem.y1_hi, mem.y1_lo, mem.x0, mem.x1});
    return x;
}

void expect_matches_reference(const std::string& what, const Section& s, const std::vector<Word16>& x,
                              const HighPassMemory& mem = {}) {
    brenvo_test::expect_levels_match_reference(
        s.name + ", " + what, [&](const KernelTable& t, Word32& flag) { return run(t, s, x, mem, flag); });
}

TEST(HighPassKernel, RandomInputsMatchReference) {
    std::mt19937 rng(8);
    for (const Section& s : kSections)
        for (int amplitude : {100, 8000, 32768})
            for (int n : {0, 1, 2, 80}) {
                const std::vector<Word16> m = random_samples(rng, 6, amplitude);
                const HighPassMemory mem{m[0], static_cast<Word16>(m[1] & 0x7fff), m[2],
                                         static_cast<Word16>(m[3] & 0x7fff), m[4], m[5]};
                expect_matches_reference("amplitude " + std::to_string(amplitude) + ", n " + std::to_string(n), s,
                                         random_samples(rng, n, amplitude), mem);
            }
}

// Full-scale steps and square waves drive the state and the output into
// saturation, sample by sample: the fast version must hand those samples to
// the operators and come back.
TEST(HighPassKernel, SaturatingInputsMatchReference) {
    std::vector<Word16> steps(80, 32767);
    for (int i = 40; i < 80; i++) steps[static_cast<size_t>(i)] = -32768;
    const HighPassMemory extreme{-32768, 32767, 32767, 32767, -32768, -32768};
    for (const Section& s : kSections) {
        expect_matches_reference("square wave", s, alternating(80, 32767, -32768));
        expect_matches_reference("steps", s, steps);
        expect_matches_reference("extreme memory", s, alternating(8, 32767, -32768), extreme);
        expect_matches_reference("extreme memory, then silence", s, std::vector<Word16>(8, 0), extreme);
    }
    // The output filter's first sum one past the largest that rounds without
    // saturating: 7699 * 17432 from the input and 6712 from y1 = 13889 make
    // S = ((MAX_32 - 32768) >> 4) + 1.
    const HighPassMemory edge{0, 0, 0, 13889, 0, 0};
    expect_matches_reference("the output's rounding just saturates", kSections[1], {17432, 0}, edge);
    // Coefficients of -32768 make a single product saturate: the exact path only.
    const Word16 minus[3] = {-32768, -32768, -32768};
    expect_matches_reference("full-scale", {"-32768 coefficients", minus, minus, 2, 1}, alternating(20, -32768, 32767),
                             extreme);
}

// A square wave saturates the output within a few samples: the reference
// says so, and every level agrees sample for sample.
TEST(HighPassKernel, FallbackIsTakenAndExact) {
    const Section& s = kSections[1];
    Word32 flag = 0;
    HighPassMemory mem;
    std::vector<Word16> x = alternating(16, 32767, -32768);
    const std::vector<Word16> exact = run(brenvo::kernel_table(brenvo::KernelLevel::reference), s, x, mem, flag);
    bool clipped = false;
    for (int i = 0; i < 16; i++) clipped = clipped || exact[static_cast<size_t>(i)] == 32767 || exact[static_cast<size_t>(i)] == -32768;
    EXPECT_TRUE(clipped) << "no sample saturates, so the fallback is not reached";
    expect_matches_reference("square wave, 16 samples", s, x);
}

}  // namespace
