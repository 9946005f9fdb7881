// brenvodec between test pads: frames in any packing decode as the library
// decodes them; SID frames, damaged buffers, gaps and discontinuities come
// out as the library's silence and loss concealment for exactly their time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "brenvo.h"
#include "element_harness.h"
#include "gst_test_support.h"
#include "handle_coding.h"
#include "require_speech.h"
#include "speech_corpus.h"

namespace brenvo_test {
namespace {

constexpr const char* kFrameCaps = "audio/G729, rate=(int)8000, channels=(int)1";
constexpr GstClockTime kFrame = 10 * GST_MSECOND;
constexpr size_t kSamples = BRENVO_FRAME_SAMPLES;
constexpr size_t kBytes = BRENVO_FRAME_BYTES;

// What the library makes of a sequence of steps on one decoder.
struct Step {
    enum Kind { kDecode, kLost, kSilence } kind;
    size_t frame;  // for kDecode
};

std::vector<short> library_output(const std::vector<unsigned char>& frames, const std::vector<Step>& steps) {
    const unsigned long h = Brenvo_init_decoder();
    std::vector<short> out;
    short pcm[kSamples];
    for (const Step& s : steps) {
        if (s.kind == Step::kDecode) Brenvo_decoder(h, &frames[s.frame * kBytes], pcm);
        if (s.kind == Step::kLost) Brenvo_decoder_lost(h, pcm);
        if (s.kind == Step::kSilence) std::fill(pcm, pcm + kSamples, 0);
        out.insert(out.end(), pcm, pcm + kSamples);
    }
    Brenvo_release_decoder(h);
    return out;
}

class BrenvoDec : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(gst_ready(), "");
        BRENVO_REQUIRE_SPEECH();
        std::vector<short> speech;
        ASSERT_TRUE(read_speech("hts1a", speech));
        frames_ = encode_with_new_handle(speech);
    }

    const unsigned char* frame(size_t k) const { return &frames_[k * kBytes]; }

    std::vector<unsigned char> frames_;
};

// Output timing: each buffer starts where the one before it ended.
void expect_contiguous(const std::vector<OutBuffer>& out, GstClockTime start) {
    GstClockTime at = start;
    for (size_t i = 0; i < out.size(); i++) {
        EXPECT_EQ(out[i].pts, at) << "buffer " << i;
        EXPECT_EQ(out[i].duration, out[i].bytes.size() / 2 * GST_SECOND / 8000) << "buffer " << i;
        at = out[i].pts + out[i].duration;
    }
}

TEST_F(BrenvoDec, DecodesWholeFramesInAnyNumberPerBuffer) {
    ElementHarness h("brenvodec", kFrameCaps);
    const size_t per_buffer[] = {1, 2, 3, 6, 1, 12};
    size_t k = 0;
    for (size_t i = 0; k < frames_.size() / kBytes; i++) {
        const size_t n = std::min(per_buffer[i % 6], frames_.size() / kBytes - k);
        ASSERT_EQ(h.push(frame(k), n * kBytes, k * kFrame), GST_FLOW_OK);
        k += n;
    }
    const std::vector<OutBuffer> out = h.pull_all();
    EXPECT_EQ(samples_of(out), decode_with_new_handle(frames_));
    expect_contiguous(out, 0);
}

TEST_F(BrenvoDec, SidFramesAreTenMillisecondsOfSilenceAndLeaveTheStreamAsItWas) {
    ElementHarness h("brenvodec", kFrameCaps);
    const unsigned char sid[2] = {0x5a, 0xa5};
    std::vector<unsigned char> frame_and_sid(frame(3), frame(3) + kBytes);
    frame_and_sid.insert(frame_and_sid.end(), sid, sid + 2);

    ASSERT_EQ(h.push(frame(0), 2 * kBytes, 0), GST_FLOW_OK);
    ASSERT_EQ(h.push(sid, 2, 2 * kFrame), GST_FLOW_OK);
    ASSERT_EQ(h.push(frame(2), kBytes, 3 * kFrame), GST_FLOW_OK);
    ASSERT_EQ(h.push(frame_and_sid.data(), frame_and_sid.size(), 4 * kFrame), GST_FLOW_OK);
    const std::vector<OutBuffer> out = h.pull_all();
    EXPECT_EQ(samples_of(out), library_output(frames_, {{Step::kDecode, 0}, {Step::kDecode, 1}, {Step::kSilence, 0},
                                                        {Step::kDecode, 2}, {Step::kDecode, 3}, {Step::kSilence, 0}}));
    expect_contiguous(out, 0);
    EXPECT_TRUE(h.pull_messages(GST_MESSAGE_WARNING).empty());
}

// Sizes that are neither whole frames nor whole frames and a SID frame: the
// time they stand for (their bytes, rounded up to frames) is concealed.
TEST_F(BrenvoDec, DamagedBuffersPostAWarningAndAreConcealed) {
    for (size_t size : {1u, 5u, 13u, 15u, 29u}) {
        SCOPED_TRACE("damaged buffer of " + std::to_string(size) + " bytes");
        ElementHarness h("brenvodec", kFrameCaps);
        const size_t concealed = (size + kBytes - 1) / kBytes;
        ASSERT_EQ(h.push(frame(0), kBytes, 0), GST_FLOW_OK);
        ASSERT_EQ(h.push(frame(1), size, kFrame), GST_FLOW_OK);
        ASSERT_EQ(h.push(frame(4), kBytes, (1 + concealed) * kFrame), GST_FLOW_OK);

        std::vector<Step> steps = {{Step::kDecode, 0}};
        steps.insert(steps.end(), concealed, {Step::kLost, 0});
        steps.push_back({Step::kDecode, 4});
        const std::vector<OutBuffer> out = h.pull_all();
        EXPECT_EQ(samples_of(out), library_output(frames_, steps));
        expect_contiguous(out, 0);
        const std::vector<std::string> warnings = h.pull_messages(GST_MESSAGE_WARNING);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("Damaged frames concealed"), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(std::to_string(size) + " bytes"), std::string::npos) << warnings[0];
        EXPECT_TRUE(h.pull_messages(GST_MESSAGE_ERROR).empty());
    }
}

// The jitter buffer's lost packets reach the decoder as GAP events. With
// plc on they are concealed for exactly their duration; the discontinuity
// marked on the next packet adds nothing more.
TEST_F(BrenvoDec, WithPlcAGapIsConcealedForExactlyItsDuration) {
    for (size_t lost : {1u, 3u, 6u}) {
        SCOPED_TRACE(std::to_string(lost) + " frames lost");
        ElementHarness h("brenvodec", kFrameCaps);
        g_object_set(h.element(), "plc", TRUE, nullptr);
        ASSERT_EQ(h.push(frame(0), 2 * kBytes, 0), GST_FLOW_OK);
        ASSERT_TRUE(h.push_event(gst_event_new_gap(2 * kFrame, lost * kFrame)));
        ASSERT_EQ(h.push(frame(2 + lost), 2 * kBytes, (2 + lost) * kFrame, true), GST_FLOW_OK);

        std::vector<Step> steps = {{Step::kDecode, 0}, {Step::kDecode, 1}};
        steps.insert(steps.end(), lost, {Step::kLost, 0});
        steps.push_back({Step::kDecode, 2 + lost});
        steps.push_back({Step::kDecode, 3 + lost});
        const std::vector<OutBuffer> out = h.pull_all();
        EXPECT_EQ(samples_of(out), library_output(frames_, steps));
        expect_contiguous(out, 0);
    }
}

// Without a jitter buffer reporting losses, the depayloader marks the packet
// after a loss as a discontinuity: with plc the skipped time is concealed.
TEST_F(BrenvoDec, WithPlcTheTimeSkippedAtADiscontinuityIsConcealed) {
    ElementHarness h("brenvodec", kFrameCaps);
    g_object_set(h.element(), "plc", TRUE, nullptr);
    ASSERT_EQ(h.push(frame(0), 2 * kBytes, 0), GST_FLOW_OK);
    ASSERT_EQ(h.push(frame(5), 2 * kBytes, 5 * kFrame, true), GST_FLOW_OK);
    ASSERT_EQ(h.push(frame(7), 2 * kBytes, 7 * kFrame), GST_FLOW_OK);
    const std::vector<OutBuffer> out = h.pull_all();
    EXPECT_EQ(samples_of(out),
              library_output(frames_, {{Step::kDecode, 0}, {Step::kDecode, 1}, {Step::kLost, 0}, {Step::kLost, 0},
                                       {Step::kLost, 0}, {Step::kDecode, 5}, {Step::kDecode, 6}, {Step::kDecode, 7},
                                       {Step::kDecode, 8}}));
    expect_contiguous(out, 0);
}

// plc off (GStreamer's default): gaps go downstream as GAP events and the
// decoder carries on with the next frame it gets.
TEST_F(BrenvoDec, WithoutPlcGapsAndDiscontinuitiesAreLeftToTheSink) {
    ElementHarness h("brenvodec", kFrameCaps);
    ASSERT_EQ(h.push(frame(0), 2 * kBytes, 0), GST_FLOW_OK);
    ASSERT_TRUE(h.push_event(gst_event_new_gap(2 * kFrame, 2 * kFrame)));
    ASSERT_EQ(h.push(frame(4), kBytes, 4 * kFrame, true), GST_FLOW_OK);
    ASSERT_EQ(h.push(frame(7), kBytes, 7 * kFrame, true), GST_FLOW_OK);
    const std::vector<OutBuffer> out = h.pull_all();
    EXPECT_EQ(samples_of(out),
              library_output(frames_, {{Step::kDecode, 0}, {Step::kDecode, 1}, {Step::kDecode, 4}, {Step::kDecode, 7}}));
    const std::vector<GstEventType> events = h.pull_events();
    EXPECT_NE(std::find(events.begin(), events.end(), GST_EVENT_GAP), events.end());
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].pts, 4 * kFrame);
    EXPECT_EQ(out[2].pts, 7 * kFrame);
}

TEST_F(BrenvoDec, RefusesCapsItCannotDecode) {
    ElementHarness h("brenvodec", kFrameCaps);
    EXPECT_TRUE(h.accepts_caps(kFrameCaps));
    for (const char* caps : {"audio/G729, rate=(int)16000, channels=(int)1", "audio/G729, rate=(int)8000, channels=(int)2",
                             "audio/x-raw, format=S16LE, rate=8000, channels=1, layout=interleaved", "audio/x-alaw"})
        EXPECT_FALSE(h.accepts_caps(caps)) << caps;
}

}  // namespace
}  // namespace brenvo_test
