// Sample conversions and resampling: exact 16-bit round trips, rounding and
// clipping, down-mixing, and resampled streams that keep the time line and
// the length whatever the block sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "rate_conversion.h"
#include "resampler.h"
#include "sample_convert.h"

using namespace brenvo::audio;

TEST(SampleConvert, SixteenBitValuesSurviveFloat) {
    for (int s = -32768; s <= 32767; s++) ASSERT_EQ(to_int16(to_float(static_cast<std::int16_t>(s))), s);
}

TEST(SampleConvert, RoundsHalvesAwayAndClips) {
    const struct {
        float x;
        int s;
    } cases[] = {{0.5f / 32768, 1}, {-0.5f / 32768, -1}, {0.49f / 32768, 0}, {1.0f, 32767}, {-1.0f, -32768},
                 {3.0f, 32767},     {-3.0f, -32768},     {NAN, -32768}};
    for (const auto& c : cases) EXPECT_EQ(to_int16(c.x), c.s) << c.x;
}

TEST(SampleConvert, DownmixAveragesChannels) {
    const float stereo[] = {0.5f, -0.5f, 0.25f, 0.75f, -1.0f, -1.0f};
    std::vector<float> mono;
    downmix(stereo, 3, 2, mono);
    EXPECT_EQ(mono, (std::vector<float>{0.0f, 0.5f, -1.0f}));
}

// An impulse in the middle of a second of audio comes out at the same time,
// and the output holds the input's length times the rate ratio, whether the
// input arrives in one block or in odd-sized pieces.
TEST(Resampler, KeepsTheTimeLineAndTheLength) {
    const struct {
        int from, to;
    } rates[] = {{44100, 8000}, {48000, 8000}, {16000, 8000}, {11025, 8000}, {8000, 44100}, {8000, 48000}};
    for (const auto r : rates) {
        for (const std::size_t block : {std::size_t(0), std::size_t(333)}) {
            SCOPED_TRACE(std::to_string(r.from) + " -> " + std::to_string(r.to) + " Hz, block " + std::to_string(block));
            std::vector<float> x(r.from, 0.0f);
            x[r.from / 2] = 1.0f;
            Resampler resampler(r.from, r.to);
            std::vector<float> y;
            if (block == 0) {
                resampler.process(x.data(), x.size(), y);
            } else {
                for (std::size_t at = 0; at < x.size(); at += block)
                    resampler.process(x.data() + at, std::min(block, x.size() - at), y);
            }
            resampler.finish(y);
            ASSERT_EQ(y.size(), static_cast<std::size_t>(r.to));
            std::size_t peak = 0;
            for (std::size_t i = 0; i < y.size(); i++)
                if (std::fabs(y[i]) > std::fabs(y[peak])) peak = i;
            EXPECT_EQ(peak, static_cast<std::size_t>(r.to / 2));
        }
    }
}

TEST(RateConversion, EightKilohertzMonoPassesUnchanged) {
    std::vector<float> x;
    std::vector<std::int16_t> expected;
    for (int i = 0; i < 1000; i++) {
        expected.push_back(static_cast<std::int16_t>((i * 7919) % 65536 - 32768));
        x.push_back(to_float(expected.back()));
    }
    ToCodecRate to(8000, 1);
    std::vector<std::int16_t> y;
    to.push(x.data(), x.size(), y);
    to.finish(y);
    EXPECT_EQ(y, expected);
    FromCodecRate from(8000);
    std::vector<std::int16_t> z;
    from.push(expected.data(), expected.size(), z);
    from.finish(z);
    EXPECT_EQ(z, expected);
}
