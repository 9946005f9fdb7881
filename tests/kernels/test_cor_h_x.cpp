/*
 * Runs the cor_h_x kernel on 40-sample h and X vectors and compares the outcome at each level with
 * the reference. Each D[n] is a correlation sum of X[j] * h[j - n] for j from n to 39, so the
 * chains shorten from 40 products to one. Random and hand-built inputs go through one shared
 * comparison helper, and the last test also pins a few reference values by hand, so that agreement
 * between levels is not the sole evidence.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "level_check.h"
#include "random_words.h"

using brenvo::KernelTable;
using brenvo_test::random_words;
using brenvo::Word16;
using brenvo::Word32;

namespace {

std::vector<Word16> d_of(const KernelTable& t, const std::vector<Word16>& h, const std::vector<Word16>& X,
                         Word32& flag) {
    std::vector<Word16> D(40);
    t.cor_h_x(h.data(), X.data(), D.data(), flag);
    return D;
}

void expect_cor_h_x_matches_reference(const std::string& what, const std::vector<Word16>& h,
                                      const std::vector<Word16>& X) {
    brenvo_test::expect_levels_match_reference(
        what, [&](const KernelTable& t, Word32& flag) { return d_of(t, h, X, flag); });
}

// Amplitudes from silence to full scale on both sides: small peaks (shift
// held at 2), every shift, energies on both sides of the bound, sums that
// saturate.
TEST(CorHX, RandomInputsMatchReference) {
    std::mt19937 rng(33);
    for (int ah : {0, 1, 300, 4096, 12000, 32768})
        for (int ax : {0, 1, 40, 2000, 9000, 32768})
            for (int n = 0; n < 4; n++)
                expect_cor_h_x_matches_reference(
                    "random, h amplitude " + std::to_string(ah) + ", X amplitude " + std::to_string(ax),
                    random_words(rng, 40, ah), random_words(rng, 40, ax));
}

TEST(CorHX, SaturatingInputsMatchReference) {
    const std::vector<Word16> full(40, 32767), low(40, -32768), zero(40, 0);
    std::vector<Word16> alternating(40), impulse(40, 0), spike(40, 2);
    for (int i = 0; i < 40; i++) alternating[i] = i % 2 ? -32768 : 32767;
    impulse[0] = 4096;
    // With the impulse as h, D[39] is the lone product 2 * 4096 * -32768 = -2^28. With h at -32768
    // throughout, this sample adds 2 * 2^30 = 2^31 to every chain, one more than 32 bits hold.
    spike[39] = -32768;
    const struct {
        std::string name;
        std::vector<Word16> h, X;
    } cases[] = {
        {"full scale both", full, full},
        {"-32768 both", low, low},
        {"-32768 against full scale", low, full},
        {"alternating full scale", alternating, alternating},
        {"one -32768 product at the end", impulse, spike},
        {"-32768 h against a -32768 target sample", low, spike},
        {"zero target", impulse, zero},
        {"zero response", zero, full},
    };
    for (const auto& c : cases) expect_cor_h_x_matches_reference(c.name, c.h, c.X);
}

// Full-scale inputs saturate every long chain: the plain wide sums would
// give other values, so a fast version that skipped the exact loop fails.
TEST(CorHX, FallbackIsTakenAndExact) {
    const std::vector<Word16> h(40, 32767), X(40, 20000);
    // Starts at 1 so that the 0 expected below can come only from a write by the kernel.
    Word32 flag = 1;
    const std::vector<Word16> exact = d_of(brenvo::kernel_table(brenvo::KernelLevel::reference), h, X, flag);
    EXPECT_EQ(flag, 0);  // the final sub() always writes 0
    int64_t wide0 = 0;
    // Summed in 64 bits: 40 * 1310680000 is about 24 times INT32_MAX, and two products already
    // exceed it.
    for (int j = 0; j < 40; j++) wide0 += 2 * int64_t(X[j]) * h[j];
    EXPECT_GT(wide0, INT32_MAX) << "no chain saturates, so the fallback is not needed here";
    // INT32_MAX >> 18 = 8191.
    EXPECT_EQ(exact[0], 8191) << "saturated sums all give the largest value";
    // One product, 1310680000, fits in 32 bits and gives 4999.
    EXPECT_EQ(exact[39], (2 * 20000 * 32767) >> 18) << "the shortest chain does not saturate";
    expect_cor_h_x_matches_reference("full-scale response, loud target", h, X);
}

}  // namespace
