#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <utility>

#include "G729AEncoder.h"
#include "chebyshev.h"
#include "level_check.h"

using brenvo::KernelTable;
using brenvo::M;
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

using Lsp = std::array<Word16, M>;

const Lsp kOldLsp = {30001, 26001, 21001, 15001, 8001, 1, -7999, -14999, -20999, -25999};

void expect_roots_match_reference(const std::string& name, const Poly& f1, const Poly& f2) {
    for (const brenvo::ChebyshevScale* scale : {&brenvo::kChebyshevQ11, &brenvo::kChebyshevQ10})
        brenvo_test::expect_levels_match_reference(
            name + (scale == &brenvo::kChebyshevQ11 ? ", Q11" : ", Q10"), [&](const KernelTable& t, Word32& flag) {
                Lsp lsp{};
                t.lsp_roots(f1.data(), f2.data(), *scale, lsp.data(), kOldLsp.data(), flag);
                return lsp;
            });
}

// The reduced polynomials of the filter with these LSPs, as the root search
// gets them (sum and difference of mirrored coefficients, halved, with the
// trivial roots removed), scaled by 2^shift against Q11.
std::pair<Poly, Poly> polynomials(const Lsp& lsp, int shift) {
    brenvo::G729AEncoder enc;
    Word16 a[M + 1];
    enc.Lsp_Az(lsp.data(), a);
    Poly f1{}, f2{};
    f1[0] = f2[0] = static_cast<Word16>(2048 >> shift);
    for (int i = 0; i < 5; i++) {
        f1[i + 1] = static_cast<Word16>(((a[i + 1] + a[M - i]) >> (1 + shift)) - f1[i]);
        f2[i + 1] = static_cast<Word16>(((a[i + 1] - a[M - i]) >> (1 + shift)) + f2[i]);
    }
    return {f1, f2};
}

// Real filters (from random ordered LSPs, some with close pairs), in both
// scales, and polynomials of any coefficients, which mostly have fewer than
// ten roots and break the bound at some grid points.
TEST(LspRoots, FiltersAndRandomPolynomialsMatchReference) {
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> angle(300, 32000), any(MIN_16, MAX_16);
    for (int n = 0; n < 150; n++) {
        std::array<int, M> w;
        for (int& v : w) v = angle(rng);
        std::sort(w.begin(), w.end());
        if (n % 3 == 0) w[4] = w[5] - 40;  // a narrow formant
        Lsp lsp;
        for (int i = 0; i < M; i++) lsp[i] = static_cast<Word16>(32767 * std::cos(w[i] * M_PI / 32768));
        const auto [f1, f2] = polynomials(lsp, n % 2);
        expect_roots_match_reference("filter " + std::to_string(n), f1, f2);
    }
    for (int n = 0; n < 60; n++) {
        Poly f1{}, f2{};
        for (int i = 1; i < 6; i++) {
            f1[i] = static_cast<Word16>(any(rng) >> (n % 4 * 2));
            f2[i] = static_cast<Word16>(any(rng) >> (n % 4 * 2));
        }
        expect_roots_match_reference("random coefficients " + std::to_string(n), f1, f2);
    }
}

// Full-scale coefficients break the bound at grid points (see the fallback
// of the evaluation above): the fast search must not take that polynomial's
// grid values from its table but evaluate it point by point. With the first
// pair below, the plain values would find ten roots where the exact search
// finds fewer and keeps the old vector.
TEST(LspRoots, FallbackIsTakenAndExact) {
    const Poly f1 = {2048, MIN_16, MAX_16, MIN_16, MIN_16, MAX_16}, f2 = {2048, 3591, 3672, 7186, 8089, 5865};
    Lsp lsp{};
    Word32 flag = 0;
    brenvo::kernel_table(brenvo::KernelLevel::reference)
        .lsp_roots(f1.data(), f2.data(), brenvo::kChebyshevQ11, lsp.data(), kOldLsp.data(), flag);
    EXPECT_EQ(lsp, kOldLsp);
    expect_roots_match_reference("a full-scale polynomial and a real one", f1, f2);

    const Poly full = {0, MAX_16, MAX_16, MAX_16, MAX_16, MAX_16};
    const auto [g1, g2] = polynomials({30000, 26000, 21000, 15000, 8000, 0, -8000, -15000, -21000, -26000}, 0);
    expect_roots_match_reference("first polynomial full scale", full, g2);
    expect_roots_match_reference("second polynomial full scale", g1, full);
}

}  // namespace
