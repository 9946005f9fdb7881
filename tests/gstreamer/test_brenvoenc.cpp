// brenvoenc between test pads: input in buffers of any size codes as the
// library codes whole frames, the last partial frame padded with silence, and
// the output's timestamps follow the input's samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "brenvo.h"
#include "element_harness.h"
#include "gst_test_support.h"
#include "handle_coding.h"
#include "require_speech.h"
#include "speech_corpus.h"

namespace brenvo_test {
namespace {

constexpr const char* kRawCaps = "audio/x-raw, format=S16LE, layout=interleaved, rate=(int)8000, channels=(int)1";

GstClockTime time_of(size_t samples) { return gst_util_uint64_scale(samples, GST_SECOND, 8000); }

class BrenvoEnc : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(gst_ready(), "");
        BRENVO_REQUIRE_SPEECH();
        ASSERT_TRUE(read_speech("hts1a", speech_));
    }

    // Pushes the first n samples in buffers of the sizes given (cycled),
    // timestamped by their position, then ends the stream.
    std::vector<OutBuffer> encode(size_t n, const std::vector<size_t>& sizes) {
        ElementHarness h("brenvoenc", kRawCaps);
        std::vector<unsigned char> le;
        for (size_t at = 0, i = 0; at < n; i++) {
            const size_t take = std::min(sizes[i % sizes.size()], n - at);
            le.clear();
            for (size_t k = at; k < at + take; k++) {
                le.push_back(static_cast<unsigned char>(speech_[k] & 0xff));
                le.push_back(static_cast<unsigned char>((speech_[k] >> 8) & 0xff));
            }
            EXPECT_EQ(h.push(le.data(), le.size(), time_of(at)), GST_FLOW_OK);
            at += take;
        }
        EXPECT_TRUE(h.push_event(gst_event_new_eos()));
        return h.pull_all();
    }

    std::vector<short> speech_;
};

std::vector<unsigned char> bytes_of(const std::vector<OutBuffer>& out) {
    std::vector<unsigned char> bytes;
    for (const OutBuffer& b : out) bytes.insert(bytes.end(), b.bytes.begin(), b.bytes.end());
    return bytes;
}

TEST_F(BrenvoEnc, BufferSizesDoNotChangeTheFrames) {
    const size_t n = speech_.size() / BRENVO_FRAME_SAMPLES * BRENVO_FRAME_SAMPLES;
    const std::vector<unsigned char> want =
        encode_with_new_handle(std::vector<short>(speech_.begin(), speech_.begin() + n));
    for (const std::vector<size_t>& sizes :
         std::vector<std::vector<size_t>>{{80}, {1}, {7, 333, 80, 1, 1000}, {160, 79, 81}, {n}}) {
        SCOPED_TRACE("first buffer size " + std::to_string(sizes[0]));
        const std::vector<OutBuffer> out = encode(n, sizes);
        EXPECT_EQ(bytes_of(out), want);
        // One frame a buffer: what payloaders gather into packets.
        for (const OutBuffer& b : out) EXPECT_EQ(b.bytes.size(), size_t(BRENVO_FRAME_BYTES));
    }
}

// A stream that ends inside a frame: the rest of the frame is silence, and
// that frame's timestamp and duration are those of the samples it holds.
TEST_F(BrenvoEnc, TheLastPartialFrameIsPaddedWithSilenceAndTimedByItsSamples) {
    for (size_t tail : {1u, 40u, 79u}) {
        SCOPED_TRACE(std::to_string(tail) + " samples in the last frame");
        const size_t n = 100 * BRENVO_FRAME_SAMPLES + tail;
        std::vector<short> padded(speech_.begin(), speech_.begin() + n);
        padded.resize(101 * BRENVO_FRAME_SAMPLES, 0);
        const std::vector<OutBuffer> out = encode(n, {80, 333, 7});
        EXPECT_EQ(bytes_of(out), encode_with_new_handle(padded));

        GstClockTime at = 0;
        for (const OutBuffer& b : out) {
            EXPECT_EQ(b.pts, at);
            at += b.duration;
        }
        EXPECT_EQ(at, time_of(n));
    }
}

TEST_F(BrenvoEnc, RefusesAnyOtherInputFormat) {
    ElementHarness h("brenvoenc", kRawCaps);
    EXPECT_TRUE(h.accepts_caps(kRawCaps));
    for (const char* caps : {"audio/x-raw, format=S16LE, layout=interleaved, rate=(int)16000, channels=(int)1",
                             "audio/x-raw, format=S16LE, layout=interleaved, rate=(int)8000, channels=(int)2",
                             "audio/x-raw, format=S16BE, layout=interleaved, rate=(int)8000, channels=(int)1",
                             "audio/x-raw, format=F32LE, layout=interleaved, rate=(int)8000, channels=(int)1"})
        EXPECT_FALSE(h.accepts_caps(caps)) << caps;
}

}  // namespace
}  // namespace brenvo_test
