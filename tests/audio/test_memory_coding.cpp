// The in-memory functions on real speech: bit-exact with the handle
// functions at 8 kHz, the codec delay handled, frame loss through the
// decoder's lost-frame entry, and the telephone channel keeping length and
// time line at any rate and channel count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "alignment.h"
#include "brenvo_audio.h"
#include "codec_stream.h"
#include "handle_coding.h"
#include "resampler.h"
#include "sample_convert.h"
#include "speech_corpus.h"

using namespace brenvo::audio;

namespace {

std::vector<short> speech() {
    std::vector<short> x;
    EXPECT_TRUE(brenvo_test::read_speech("hts1a", x));
    return x;
}

std::vector<short> padded_to_frames(std::vector<short> x, std::size_t at_least) {
    x.resize(std::max(at_least, x.size()), 0);
    x.resize((x.size() + 79) / 80 * 80, 0);
    return x;
}

std::vector<double> as_double(const std::vector<float>& x) { return std::vector<double>(x.begin(), x.end()); }

}  // namespace

// Whole frames are coded exactly as the handle functions code them; a last
// partial frame is padded with silence.
TEST(MemoryCoding, EncodesEightKilohertzMonoLikeTheHandles) {
    std::vector<short> x = speech();
    EXPECT_EQ(encode(x.data(), x.size(), 1, 8000), brenvo_test::encode_with_new_handle(x));
    x.resize(x.size() - 30);
    EXPECT_EQ(encode(x.data(), x.size(), 1, 8000), brenvo_test::encode_with_new_handle(padded_to_frames(x, 0)));

    std::vector<short> stereo;
    for (const short s : x) stereo.insert(stereo.end(), {s, s});
    EXPECT_EQ(encode(stereo.data(), x.size(), 2, 8000), encode(x.data(), x.size(), 1, 8000));
}

TEST(MemoryCoding, DecodeAlignDropsTheCodecDelay) {
    const std::vector<short> x = speech();
    const std::vector<std::uint8_t> frames = encode(x.data(), x.size(), 1, 8000);
    const std::vector<std::int16_t> plain = decode(frames.data(), frames.size());
    const std::vector<std::int16_t> aligned = decode(frames.data(), frames.size(), 8000, true);
    EXPECT_EQ(plain, brenvo_test::decode_with_new_handle(frames));
    EXPECT_EQ(aligned, std::vector<std::int16_t>(plain.begin() + kCodecDelay, plain.end()));
    EXPECT_THROW(decode(frames.data(), frames.size() - 3), Error);
}

// Without loss the channel is encode and aligned decode, cut to the input's
// length; with loss, exactly the frames the loss model picks go through the
// lost-frame entry.
TEST(MemoryCoding, RoundtripIsEncodeLoseAndAlignedDecode) {
    std::vector<short> x = speech();
    x.resize(x.size() - 25);  // a partial last frame
    for (const double percent : {0.0, 20.0}) {
        SCOPED_TRACE(std::to_string(percent) + " % loss");
        const LossSettings loss{percent, percent > 0 ? 2.0 : 0.0, 11};
        const std::vector<std::int16_t> y = roundtrip(x.data(), x.size(), 1, 8000, loss);
        ASSERT_EQ(y.size(), x.size());

        const std::vector<short> padded = padded_to_frames(x, x.size() + kCodecDelay);
        const std::vector<unsigned char> frames = brenvo_test::encode_with_new_handle(padded);
        LossModel model(loss);
        std::vector<bool> lost;
        for (std::size_t k = 0; k < frames.size() / 10; k++) lost.push_back(model.next_lost());
        const std::vector<short> decoded = brenvo_test::decode_with_new_handle(frames, lost);
        const std::vector<std::int16_t> expected(decoded.begin() + kCodecDelay,
                                                 decoded.begin() + kCodecDelay + x.size());
        EXPECT_EQ(y, expected);
        if (percent == 0) {
            // What encode and an aligned decode give, as far as that reaches.
            const std::vector<std::uint8_t> f = encode(x.data(), x.size(), 1, 8000);
            const std::vector<std::int16_t> d = decode(f.data(), f.size(), 8000, true);
            ASSERT_LE(d.size(), y.size());
            EXPECT_TRUE(std::equal(d.begin(), d.end(), y.begin()));
        }
    }
}

// Speech at other rates and channel counts comes back as long as it went
// in, mono, and lined up with it: the cross-correlation peaks at lag 0 at
// 8 kHz, and within one 8 kHz sample at other rates (finer than that, the
// codec's own filters lead by a fraction of a sample).
TEST(MemoryCoding, RoundtripKeepsLengthAndTimeLineAtAnyRate) {
    std::vector<float> x8;
    for (const short s : speech()) x8.push_back(to_float(s));
    for (const int rate : {8000, 16000, 44100, 48000}) {
        std::vector<float> mono;
        Resampler up(8000, rate);
        up.process(x8.data(), x8.size(), mono);
        up.finish(mono);
        for (const int channels : {1, 2}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(channels) + " channels");
            std::vector<float> x;
            for (const float v : mono)
                for (int c = 0; c < channels; c++) x.push_back(v * (c == 0 ? 1.0f : 0.5f));
            const std::vector<float> y = roundtrip(x.data(), mono.size(), channels, rate, {});
            ASSERT_EQ(y.size(), mono.size());
            const int lag = brenvo_test::peak_lag(as_double(mono), as_double(y), rate / 200);
            EXPECT_LT(std::abs(lag) * 8000, rate) << "lag " << lag;
        }
    }
}

TEST(MemoryCoding, RefusesImpossibleLayouts) {
    const short x[160] = {};
    EXPECT_THROW(encode(x, 80, 0, 8000), Error);
    EXPECT_THROW(roundtrip(x, 80, 1, 0), Error);
    EXPECT_THROW(roundtrip(x, 80, 1, 8000, {150, 0, 0}), Error);
}
