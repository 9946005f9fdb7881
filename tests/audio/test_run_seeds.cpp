// The seeds of many-item runs are definitions other implementations must
// match: the values below were worked out from the definitions in
// run_seeds.h with an independent implementation (Python integers).
#include <gtest/gtest.h>

#include <cstdint>

#include "run_seeds.h"

using brenvo::audio::draw_item;
using brenvo::audio::file_seed;

// FNV-1a of the relative path, then one SplitMix64 draw from the run's seed
// xor that; another seed or another name gives another file seed.
TEST(RunSeeds, FileSeedsFromTheRunSeedAndTheRelativePath) {
    const struct {
        std::uint64_t run_seed;
        const char* path;
        std::uint64_t seed;
    } cases[] = {
        {0, "", 0xC3817C016BA4FF30ull},
        {1, "a.wav", 0x98333BD9D056E254ull},
        {1, "spk1/utt3.flac", 0x0A6A6125860EF11Cull},
        {0xFFFFFFFFFFFFFFFFull, "caf\xC3\xA9/\xC3\xA9t\xC3\xA9.wav", 0x3D98E4FD47075D25ull},
    };
    for (const auto& c : cases) EXPECT_EQ(file_seed(c.run_seed, c.path), c.seed) << c.path;
    EXPECT_NE(file_seed(2, "a.wav"), file_seed(1, "a.wav"));
    EXPECT_NE(file_seed(1, "b.wav"), file_seed(1, "a.wav"));
}

// Whether an item is touched, its loss within the range and its channel's
// seed, from the batch's seed and the item's place; p 0 and 1 are never and
// always, and the loss range's ends are reached only as its ends.
TEST(RunSeeds, BatchItemsFromTheBatchSeedAndTheirPlace) {
    const struct {
        std::uint64_t seed, index;
        double p, min_loss, max_loss;
        bool applied;
        double loss;
        std::uint64_t channel_seed;
    } cases[] = {
        {0, 0, 0.5, 0, 10, false, 7.012121095215252, 0x631A9154FBABF717ull},
        {0, 1, 0.5, 0, 10, true, 2.1586845960432575, 0xE10CF86AE3079278ull},
        {7, 2, 0.5, 5, 20, false, 19.406237987589414, 0x47382767A13111D5ull},
        {0xFFFFFFFFFFFFFFFFull, 5, 1.0, 0, 50, true, 25.72584800423035, 0xF88437B3477E1E13ull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.seed) + " item " + std::to_string(c.index));
        const auto draw = draw_item(c.seed, c.index, c.p, c.min_loss, c.max_loss);
        EXPECT_EQ(draw.applied, c.applied);
        EXPECT_EQ(draw.loss_percent, c.loss);
        EXPECT_EQ(draw.seed, c.channel_seed);
    }
    for (std::uint64_t i = 0; i < 1000; i++) {
        EXPECT_FALSE(draw_item(3, i, 0, 5, 5).applied);
        const auto draw = draw_item(3, i, 1, 5, 15);
        EXPECT_TRUE(draw.applied);
        EXPECT_GE(draw.loss_percent, 5);
        EXPECT_LT(draw.loss_percent, 15);
        EXPECT_EQ(draw_item(3, i, 1, 5, 5).loss_percent, 5);
    }
}
