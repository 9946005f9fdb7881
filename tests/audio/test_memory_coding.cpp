// The in-memory functions on real speech: bit-exact with the handle
// functions at 8 kHz, the codec delay handled, frame loss through the
// decoder's lost-frame entry, and the telephone channel keeping length and
// time line at any rate and channel count.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "alignment.h"
#include "brenvo_audio.h"
#include "codec_stream.h"
#include "coding_streams.h"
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

// Without loss the channel is encode and decode, aligned or not, cut to the
// input's length; with loss, exactly the frames the loss model picks go
// through the lost-frame entry.
TEST(MemoryCoding, RoundtripIsEncodeLoseAndDecode) {
    std::vector<short> x = speech();
    x.resize(x.size() - 25);  // a partial last frame
    for (const bool align : {true, false})
        for (const double percent : {0.0, 20.0}) {
            SCOPED_TRACE(std::to_string(percent) + " % loss, align " + std::to_string(align));
            const RoundtripOptions options{{percent, percent > 0 ? 2.0 : 0.0, 11}, align};
            const std::vector<std::int16_t> y = roundtrip(x.data(), x.size(), 1, 8000, options);
            ASSERT_EQ(y.size(), x.size());

            const std::size_t skip = align ? kCodecDelay : 0;
            const std::vector<short> padded = padded_to_frames(x, x.size() + skip);
            const std::vector<unsigned char> frames = brenvo_test::encode_with_new_handle(padded);
            LossModel model(options.loss);
            std::vector<bool> lost;
            for (std::size_t k = 0; k < frames.size() / 10; k++) lost.push_back(model.next_lost());
            const std::vector<short> decoded = brenvo_test::decode_with_new_handle(frames, lost);
            const std::vector<std::int16_t> expected(decoded.begin() + skip, decoded.begin() + skip + x.size());
            EXPECT_EQ(y, expected);
            if (percent == 0) {
                // What encode and decode give, as far as that reaches.
                const std::vector<std::uint8_t> f = encode(x.data(), x.size(), 1, 8000);
                const std::vector<std::int16_t> d = decode(f.data(), f.size(), 8000, align);
                const std::size_t n = std::min(d.size(), y.size());
                EXPECT_GT(n + BRENVO_FRAME_SAMPLES, y.size());
                EXPECT_TRUE(std::equal(d.begin(), d.begin() + n, y.begin()));
            }
        }
}

// Progress comes after every block, ending at the whole input; an exception
// from the observer ends the call.
TEST(MemoryCoding, ObserverSeesEveryBlockAndCanStop) {
    const std::vector<short> x = speech();
    ASSERT_GT(x.size(), 2 * kBlockFrames);
    std::vector<std::uint64_t> seen;
    Observer observer;
    observer.progressed = [&](std::uint64_t done) { seen.push_back(done); };
    std::vector<std::uint64_t> blocks;
    for (std::uint64_t n = kBlockFrames; n < x.size(); n += kBlockFrames) blocks.push_back(n);
    blocks.push_back(x.size());

    roundtrip(x.data(), x.size(), 1, 8000, {}, observer);
    EXPECT_EQ(seen, blocks);
    seen.clear();
    const std::vector<std::uint8_t> frames = encode(x.data(), x.size(), 1, 8000, observer);
    EXPECT_EQ(seen, blocks);
    seen.clear();
    decode(frames.data(), frames.size(), 8000, false, observer);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), frames.size() / BRENVO_FRAME_BYTES * BRENVO_FRAME_SAMPLES);

    struct Stop {};
    int calls = 0;
    observer.progressed = [&](std::uint64_t) {
        calls++;
        throw Stop{};
    };
    EXPECT_THROW(roundtrip(x.data(), x.size(), 1, 8000, {}, observer), Stop);
    EXPECT_THROW(decode(frames.data(), frames.size(), 8000, false, observer), Stop);
    EXPECT_EQ(calls, 2);
}

// The same audio in memory and in a file comes out the same, resampling,
// down-mixing and loss included.
TEST(MemoryCoding, RoundtripGivesWhatTheFileFunctionGives) {
    std::vector<float> x8;
    for (const short s : speech()) x8.push_back(to_float(s));
    std::vector<std::int16_t> mono;
    Resampler up(8000, 16000);
    up.process(x8.data(), x8.size(), mono);
    up.finish(mono);
    std::vector<std::int16_t> stereo;
    for (const std::int16_t v : mono) stereo.insert(stereo.end(), {v, static_cast<std::int16_t>(v / 2)});

    char folder[] = "/tmp/brenvo_memory_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string in = std::string(folder) + "/in.wav", out = std::string(folder) + "/out.wav";
    SF_INFO info = {};
    info.samplerate = 16000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(in.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    sf_writef_short(file, stereo.data(), static_cast<sf_count_t>(mono.size()));
    sf_close(file);

    const RoundtripOptions options{{15, 2, 77}};
    const FileReport report = roundtrip_file(in, out, options);
    std::vector<std::int16_t> from_file(mono.size() + 1);
    info = {};
    file = sf_open(out.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    from_file.resize(static_cast<std::size_t>(sf_readf_short(file, from_file.data(), mono.size() + 1)));
    sf_close(file);
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(folder);

    EXPECT_GT(report.lost, 0u);
    EXPECT_EQ(roundtrip(stereo.data(), mono.size(), 2, 16000, options), from_file);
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
    EXPECT_THROW(roundtrip(x, 80, 1, 8000, {{150, 0, 0}}), Error);
}
