#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "level_check.h"

using brenvo::KernelTable;
using brenvo::MAX_32;
using brenvo::MIN_32;
using brenvo::Word16;
using brenvo::Word32;

namespace {

struct Chain {
    std::string name;
    Word32 acc;
    std::vector<Word16> x, y;
};

void expect_chain_matches_reference(const Chain& c) {
    brenvo_test::expect_levels_match_reference(c.name, [&](const KernelTable& t, Word32& flag) {
        return t.mac_chain(c.acc, c.x.data(), c.y.data(), static_cast<int>(c.x.size()), flag);
    });
}

// n copies of a, then m copies of b.
std::vector<Word16> runs(int n, Word16 a, int m = 0, Word16 b = 0) {
    std::vector<Word16> v(n, a);
    v.insert(v.end(), m, b);
    return v;
}

// The b for which n products 3000 * b, doubled, add up to about 1.5 * 2^31
// (as far as 16 bits reach).
Word16 reach(int n) { return static_cast<Word16>(std::min(32767, 536870 / n)); }

// Lengths around the SIMD widths, tails of every size, and the codec's own.
const int kLengths[] = {0, 1, 2, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 40, 41, 80, 143, 230, 239, 240, 300};

TEST(MacChain, RandomInputsMatchReference) {
    std::mt19937 rng(9);
    for (int amplitude : {100, 3000, 12000, 32768}) {
        std::uniform_int_distribution<int> sample(-amplitude, amplitude - 1);
        for (int n : kLengths) {
            for (Word32 acc : {Word32{0}, Word32{1}, Word32{-777777}, static_cast<Word32>(rng())}) {
                Chain c{"random, amplitude " + std::to_string(amplitude) + ", n " + std::to_string(n) +
                            ", acc " + std::to_string(acc),
                        acc, {}, {}};
                for (int i = 0; i < n; i++) {
                    c.x.push_back(static_cast<Word16>(sample(rng)));
                    c.y.push_back(static_cast<Word16>(sample(rng)));
                }
                expect_chain_matches_reference(c);
            }
        }
    }
}

// Chains that end exactly at a 32-bit limit or one step past it: 8 products
// of +-100*100, doubled, are 160000.
TEST(MacChain, SumsEndingAtTheLimitsMatchReference) {
    const std::vector<Word16> hundreds = runs(8, 100), minus = runs(8, -100);
    const std::vector<Chain> cases = {
        {"exactly MAX_32", MAX_32 - 160000, hundreds, hundreds},
        {"one past MAX_32 at the last step", MAX_32 - 159999, hundreds, hundreds},
        {"exactly MIN_32", MIN_32 + 160000, hundreds, minus},
        {"one past MIN_32 at the last step", MIN_32 + 159999, hundreds, minus},
        {"MAX_32, nothing added", MAX_32, runs(8, 0), runs(8, 0)},
        {"MIN_32, nothing added", MIN_32, runs(8, 0), runs(8, 0)},
        {"MIN_32, empty chain", MIN_32, {}, {}},
    };
    for (const Chain& c : cases) expect_chain_matches_reference(c);
}

// Full-scale values, -32768 products and long sums that hit the limits in
// the middle, each at a length with a full SIMD body and with odd tails.
TEST(MacChain, SaturatingChainsMatchReference) {
    for (int n : {16, 40, 80, 83, 240}) {
        const int half = n / 2;
        const std::string at = ", n " + std::to_string(n);
        const std::vector<Chain> cases = {
            {"-32768 * -32768 throughout" + at, 0, runs(n, -32768), runs(n, -32768)},
            {"-32768 * 32767 throughout" + at, 0, runs(n, -32768), runs(n, 32767)},
            {"one -32768 * -32768 among small products" + at, -5, runs(half, 3, n - half, -32768),
             runs(half, -2, n - half, 0)},
            {"32767 * 32767 throughout" + at, 1, runs(n, 32767), runs(n, 32767)},
            {"up to MAX_32 and back down" + at, 0, runs(n, 32767), runs(half, 32767, n - half, -32767)},
            {"down to MIN_32 and back up" + at, 0, runs(n, 32767), runs(half, -32767, n - half, 32767)},
            {"crosses MAX_32 two thirds into a long sum" + at, 1, runs(n, 3000), runs(n, reach(n))},
            {"crosses MAX_32 and comes back" + at, 0, runs(n, 3000),
             runs(half, reach(half), n - half, static_cast<Word16>(-reach(half)))},
            {"starts at MIN_32 and rises" + at, MIN_32, runs(n, 5), runs(n, 5)},
        };
        for (const Chain& c : cases) expect_chain_matches_reference(c);
    }
}

// A chain that saturates and comes back breaks the bound, and its plain
// wide sum is wrong: a fast version that skipped the exact loop would fail.
TEST(MacChain, FallbackIsTakenAndExact) {
    const Chain c{"up to MAX_32 and back down", 0, runs(40, 20000), runs(20, 20000, 20, -20000)};
    int64_t xx = 0, yy = 0, xy = 0;
    for (size_t i = 0; i < c.x.size(); i++) {
        xx += c.x[i] * c.x[i];
        yy += c.y[i] * c.y[i];
        xy += c.x[i] * c.y[i];
    }
    EXPECT_GT(xx + yy, MAX_32) << "the bound holds, so this chain would not reach the fallback";

    Word32 flag = 0;
    const KernelTable reference = brenvo::kernel_table(brenvo::KernelLevel::reference);
    const Word32 exact = reference.mac_chain(c.acc, c.x.data(), c.y.data(), 40, flag);
    EXPECT_EQ(flag, 1);
    EXPECT_NE(exact, c.acc + 2 * xy) << "the wide sum is right here, so the test proves nothing";

    expect_chain_matches_reference(c);
}

}  // namespace
