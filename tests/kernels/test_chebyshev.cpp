#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "level_check.h"

using brenvo::KernelTable;
using brenvo::MAX_16;
using brenvo::MIN_16;
using brenvo::Word16;
using brenvo::Word32;

namespace {

using Poly = std::array<Word16, 6>;  // f[0..5]; f[0] is not read

// The root search's two sets of constants: Q11 and Q10 coefficients.
struct Scale {
    const char* name;
    Word16 one_hi, two_x, final_shift;
};
constexpr Scale kScales[] = {{"Q11", 256, 512, 6}, {"Q10", 128, 256, 7}};

void expect_chebyshev_matches_reference(const std::string& name, Word16 x, const Poly& f, Word16 n = 5) {
    for (const Scale& s : kScales)
        brenvo_test::expect_levels_match_reference(
            name + ", " + s.name + ", x " + std::to_string(x), [&](const KernelTable& t, Word32& flag) {
                return t.chebyshev(x, f.data(), n, s.one_hi, s.two_x, s.final_shift, flag);
            });
}

const Word16 kPoints[] = {MIN_16, -32760, -20000, -1, 0, 1, 16384, 32760, MAX_16};

// Coefficients of the size real filters give (a few units in Q11, whose
// values run from small to saturating the Q14 result), and any 16-bit ones.
TEST(Chebyshev, RandomPolynomialsMatchReference) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> point(MIN_16, MAX_16);
    for (int range : {2000, 12000, 32768}) {
        std::uniform_int_distribution<int> coefficient(-range, range - 1);
        for (int n = 0; n < 150; n++) {
            Poly f{};
            for (int i = 1; i < 6; i++) f[i] = static_cast<Word16>(coefficient(rng));
            const std::string name = "coefficients within " + std::to_string(range) + ", " + std::to_string(n);
            expect_chebyshev_matches_reference(name, static_cast<Word16>(point(rng)), f);
            expect_chebyshev_matches_reference(name, kPoints[n % 9], f);
        }
    }
}

// Full-scale coefficients: saturated shifts and sums inside the recursion,
// -32768 high halves, final values at and beyond the Q14 range, other orders.
TEST(Chebyshev, SaturatingPolynomialsMatchReference) {
    const struct {
        std::string name;
        Poly f;
        Word16 n;
    } cases[] = {
        {"all 32767", {0, MAX_16, MAX_16, MAX_16, MAX_16, MAX_16}, 5},
        {"all -32768", {0, MIN_16, MIN_16, MIN_16, MIN_16, MIN_16}, 5},
        {"alternating full scale", {0, MAX_16, MIN_16, MAX_16, MIN_16, MAX_16}, 5},
        {"zero", {}, 5},
        {"just inside the Q14 range at x = 1", {0, 0, 0, 0, 0, 2040}, 5},
        {"large middle term", {0, 100, -32768, 100, 0, 0}, 5},
        {"order 2", {0, 30000, -30000, 0, 0, 0}, 2},
        {"order 3", {0, -2000, 3000, 4000, 0, 0}, 3},
    };
    for (const auto& c : cases)
        for (Word16 x : kPoints) expect_chebyshev_matches_reference(c.name, x, c.f, c.n);
}

// Full-scale coefficients at x = 1: the reference's doubling of 2x*b1
// saturates in the middle of the recursion and the result comes back to
// 16507, where the plain recursion (exact 64-bit sums) ends far above the
// Q14 range and clamps at 32767. Only the fallback gives the right value.
TEST(Chebyshev, FallbackIsTakenAndExact) {
    const Poly f = {0, MAX_16, MAX_16, MAX_16, MAX_16, MAX_16};
    Word32 flag = 0;
    const Word16 exact = brenvo::kernel_table(brenvo::KernelLevel::reference).chebyshev(MAX_16, f.data(), 5, 256, 512, 6, flag);
    EXPECT_NE(exact, MAX_16) << "the plain recursion is right here: the fallback proves nothing";
    expect_chebyshev_matches_reference("full scale", MAX_16, f);
}

}  // namespace
