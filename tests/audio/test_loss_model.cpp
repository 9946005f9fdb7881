// The frame-loss model is a definition other implementations must match bit
// for bit: its random numbers, its patterns for given seeds, and its long-run
// statistics.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "audio_error.h"
#include "loss_model.h"

using brenvo::audio::LossModel;
using brenvo::audio::LossSettings;

namespace {

std::string pattern(const LossSettings& settings, int frames) {
    LossModel model(settings);
    std::string s;
    for (int i = 0; i < frames; i++) s += model.next_lost() ? 'x' : '.';
    return s;
}

}  // namespace

// The first SplitMix64 outputs from seed 0 are the generator's published
// reference values; the uniform number is the top 53 bits.
TEST(LossModel, RandomNumbersAreSplitMix64) {
    std::uint64_t state = 0;
    const std::uint64_t reference[] = {0xE220A8397B1DCDAFull, 0x6E789E6AA1B965F4ull, 0x06C45D188009454Full};
    for (const std::uint64_t z : reference)
        EXPECT_EQ(brenvo::audio::next_uniform(state), static_cast<double>(z >> 11) * 0x1.0p-53);
}

// Patterns written down from the definition; a change here changes which
// frames every user's seed loses.
TEST(LossModel, SeedFortyTwoLosesThesePatterns) {
    EXPECT_EQ(pattern({20, 0, 42}, 60), ".x..x...........x.x..x..x...........x..x.x....xx...xx.x....x");
    EXPECT_EQ(pattern({20, 4, 42}, 60), "....x.................................................x....x");
    EXPECT_EQ(pattern({0, 0, 42}, 60), std::string(60, '.'));
    EXPECT_EQ(pattern({100, 0, 42}, 60), std::string(60, 'x'));
    EXPECT_NE(pattern({20, 0, 43}, 60), pattern({20, 0, 42}, 60));
}

// Over many frames: the share of lost frames is the percentage asked for,
// independent losses do not cluster, and bursts have the mean length asked for.
TEST(LossModel, LongRunShareAndBurstLength) {
    struct Case {
        double percent, burst;
    };
    for (const Case c : {Case{5, 0}, Case{30, 0}, Case{10, 3}, Case{25, 8}, Case{50, 1}}) {
        SCOPED_TRACE(std::to_string(c.percent) + " % burst " + std::to_string(c.burst));
        LossModel model({c.percent, c.burst, 7});
        const int n = 1000000;
        int lost = 0, bursts = 0;
        bool previous = false;
        for (int i = 0; i < n; i++) {
            const bool now = model.next_lost();
            lost += now;
            bursts += now && !previous;
            previous = now;
        }
        EXPECT_NEAR(lost / double(n), c.percent / 100, 0.005);
        const double mean_burst = lost / double(bursts);
        const double expected_burst = c.burst > 0 ? c.burst : 1 / (1 - c.percent / 100);
        EXPECT_NEAR(mean_burst, expected_burst, 0.03 * expected_burst);
    }
}

TEST(LossModel, RefusesImpossibleSettings) {
    for (const LossSettings s : {LossSettings{-1, 0, 0}, LossSettings{101, 0, 0}, LossSettings{10, 0.5, 0},
                                 LossSettings{51, 1, 0}, LossSettings{100, 3, 0}}) {
        EXPECT_THROW(LossModel{s}, brenvo::audio::Error) << s.loss_percent << " % burst " << s.mean_burst;
    }
    EXPECT_NO_THROW(LossModel({50, 1, 0}));
    EXPECT_NO_THROW(LossModel({75, 3, 0}));
}
