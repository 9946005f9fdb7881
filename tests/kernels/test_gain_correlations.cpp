#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "level_check.h"
#include "random_words.h"

using brenvo::KernelTable;
using brenvo::MAX_32;
using brenvo::MIN_32;
using brenvo::Word16;
using brenvo::Word32;
using brenvo_test::random_words;

namespace {

using Vector = std::vector<Word16>;

struct Chains {
    std::string name;
    Vector x;
    std::vector<Vector> y;  // 1..3 vectors
    std::vector<Word32> acc;
};

void expect_chains_match_reference(const Chains& c) {
    brenvo_test::expect_levels_match_reference(c.name, [&](const KernelTable& t, Word32& flag) {
        std::vector<const Word16*> y;
        for (const Vector& v : c.y) y.push_back(v.data());
        std::vector<Word32> sums(c.y.size());
        t.gain_correlations(c.x.data(), y.data(), c.acc.data(), static_cast<int>(c.y.size()), sums.data(), flag);
        return sums;
    });
}

// n values a, then 40 - n values b.
Vector runs(int n, Word16 a, Word16 b = 0) {
    Vector v(40, b);
    for (int i = 0; i < n; i++) v[i] = a;
    return v;
}

// The codec's starts (0 and 1) and others, against random vectors of every
// size up to full scale, one to three chains; x also stands among the y as
// it does in the codec (an energy).
TEST(GainCorrelations, RandomVectorsMatchReference) {
    std::mt19937 rng(41);
    for (int amplitude : {0, 1, 300, 4000, 12000, 32768}) {
        for (Word32 start : {Word32{0}, Word32{1}, Word32{-1}, Word32{2}, Word32{-123456}}) {
            for (int count = 2; count <= 3; count++) {
                Chains c{"random, amplitude " + std::to_string(amplitude) + ", start " + std::to_string(start) +
                             ", " + std::to_string(count) + " chains",
                         random_words(rng, 40, amplitude), {}, {}};
                for (int k = 0; k < count; k++) {
                    c.y.push_back(k == 0 ? c.x : random_words(rng, 40, amplitude));
                    c.acc.push_back(k == 1 ? 0 : start);
                }
                expect_chains_match_reference(c);
            }
        }
    }
}

// Chains that saturate (at a single -32768 * -32768 product, at the end,
// part way and back), that end exactly at a limit, and that stay in range
// while the bound fails (the fallback still exact): value and flag per chain.
TEST(GainCorrelations, SaturatingChainsMatchReference) {
    const Vector min = runs(40, -32768), max = runs(40, 32767), zero = runs(0, 0);
    // Three full-scale products, then two that bring the sum back below MAX_32.
    Vector up_then_down = runs(3, 32767);
    up_then_down[3] = up_then_down[4] = -32768;
    const Vector one_min = runs(1, -32768);
    // Energy 2^30 - 1, the most the bound lets through: from 1 the chain ends
    // at MAX_32 exactly, from 2 it saturates.
    Vector edge = runs(0, 0);
    edge[0] = 32767;
    edge[1] = 255;
    edge[2] = 22;
    edge[3] = 5;
    // 2 * 32767 * 32767 * n + 1: 2 terms stay below MAX_32, 3 pass it.
    const Vector two = runs(2, 32767), three = runs(3, 32767);
    const std::vector<Chains> cases = {
        {"-32768 * -32768 once", one_min, {one_min, zero}, {1, 0}},
        {"full scale, negative", min, {min, max, zero}, {1, 0, 1}},
        {"saturates part way and comes back", max, {up_then_down, max}, {0, 1}},
        {"two full-scale products from 1", two, {two, zero}, {1, 0}},
        {"three full-scale products from 1", three, {three, two, zero}, {1, 1, 1}},
        {"largest energy within the bound, from 1 and from 2", edge, {edge, edge}, {1, 2}},
        {"at MAX_32 with nothing added", zero, {zero, zero}, {MAX_32, 0}},
        {"at MIN_32 with nothing added", zero, {zero, zero}, {MIN_32, 0}},
        {"small sums from far starts", runs(40, 3), {runs(40, 5), runs(40, -5)}, {MAX_32 - 10000, MIN_32 + 10000}},
        {"large energies, no correlation", runs(20, 30000), {runs(20, 0, 30000), zero}, {1, 0}},
    };
    for (const Chains& c : cases) expect_chains_match_reference(c);
}

}  // namespace
