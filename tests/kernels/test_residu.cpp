/*
 * Compares the residu kernels with the reference level on random and saturating inputs. A Call
 * holds the filter and the input with its history, run turns it into one kernel call, and the
 * shared level check supplies the table and the flag. The last test also calls the reference
 * directly, to prove that its input really saturates before comparing on it.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "filter_cases.h"
#include "level_check.h"

using brenvo::KernelTable;
using brenvo::Word16;
using brenvo::Word32;
using brenvo_test::alternating;
using brenvo_test::random_samples;

namespace {

struct Call {
    std::string name;
    std::vector<Word16> a, x;  // x: 10 samples of history first
};

std::vector<Word16> run(const KernelTable& t, const Call& c, Word32& flag) {
    const int lg = static_cast<int>(c.x.size()) - 10;
    // The guards are returned with the outputs, so a store past lg shows up as a mismatch; with lg
    // 0 they are all that is returned.
    std::vector<Word16> y(static_cast<size_t>(lg) + 3, 7777);  // 3 guards past the end
    t.residu(c.a.data(), c.x.data() + 10, y.data(), lg, flag);
    return y;
}

void expect_matches_reference(const Call& c) {
    brenvo_test::expect_levels_match_reference(c.name, [&](const KernelTable& t, Word32& flag) { return run(t, c, flag); });
}

TEST(ResiduKernel, RandomInputsMatchReference) {
    std::mt19937 rng(6);
    const std::vector<Word16> speech_filter = {4096, -6000, 4500, -2000, 900, -300, 200, -150, 100, -50, 20};
    for (int amplitude : {100, 3000, 20000, 32768})
        for (int lg : {0, 1, 7, 8, 9, 15, 16, 17, 40, 80}) {
            const std::string at = "amplitude " + std::to_string(amplitude) + ", lg " + std::to_string(lg);
            expect_matches_reference({"speech filter, " + at, speech_filter, random_samples(rng, lg + 10, amplitude)});
            expect_matches_reference(
                {"random filter, " + at, random_samples(rng, 11, amplitude), random_samples(rng, lg + 10, amplitude)});
        }
}

TEST(ResiduKernel, SaturatingInputsMatchReference) {
    const std::vector<Word16> minus(11, -32768), big = {4096, 32767, -32768, 32767, -32768, 0, 0, 0, 0, 0, 0};
    // Fifty samples are 10 of history and 40 outputs. In the last case 8192 is twice the unit
    // coefficient 4096, so 20000 would come out as 40000, beyond 32767.
    const std::vector<Call> cases = {
        {"-32768 * -32768 throughout", minus, std::vector<Word16>(50, -32768)},
        {"full-scale square wave, large taps", big, alternating(50, 32767, -32768)},
        {"outputs just past the rounding limit", {4096, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, std::vector<Word16>(50, 32767)},
        {"a shift that saturates", {8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, alternating(50, 20000, -20000)},
    };
    for (const Call& c : cases) expect_matches_reference(c);
}

// Output 0 saturates at its second tap and comes back with the third: the
// plain wide sum differs, so only the exact operators give it.
TEST(ResiduKernel, FallbackIsTakenAndExact) {
    std::vector<Word16> x(50, 0);
    x[10] = 32767;  // x[0]
    x[9] = 32767;   // x[-1]
    x[8] = -32767;  // x[-2]
    // In doubled products the chain goes to 2147352578, clamps at 2147483647 and falls to 131069,
    // while the unclamped total is 2147352578 again.
    const Call c{"saturates and comes back", {32767, 32767, 32767, 0, 0, 0, 0, 0, 0, 0, 0}, x};
    Word32 flag = 0;
    const std::vector<Word16> exact = run(brenvo::kernel_table(brenvo::KernelLevel::reference), c, flag);
    EXPECT_EQ(flag, 1);
    EXPECT_NE(exact[0], 32767) << "the plain sum 32767^2 rounds to 32767 after the shift";
    expect_matches_reference(c);
}

}  // namespace
