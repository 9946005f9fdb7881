// RTP calls over loopback between GStreamer's own payloader, jitter buffer
// and depayloader, with brenvoenc and brenvodec at the ends: at 10, 20 and
// 60 ms of frames per packet the received speech equals the library's
// decoding of the frames sent, and with packets dropped on the way it equals
// the library's decoding with exactly those packets' frames concealed,
// whether the jitter buffer reports the losses or only the gaps in the
// packets' timestamps tell.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "brenvo.h"
#include "gst_test_support.h"
#include "handle_coding.h"
#include "require_speech.h"
#include "rtp_pipelines.h"
#include "run_tool.h"
#include "speech_corpus.h"

namespace brenvo_test {
namespace {

struct Call {
    int ptime_ms;
    bool lossy;
    bool do_lost = true;  // the jitter buffer reports losses as gaps
};

std::string call_name(const ::testing::TestParamInfo<Call>& info) {
    return "Ptime" + std::to_string(info.param.ptime_ms) + (info.param.lossy ? "Lossy" : "Clean") +
           (info.param.do_lost ? "" : "Unreported");
}

void PrintTo(const Call& call, std::ostream* os) {
    *os << call.ptime_ms << " ms a packet" << (call.lossy ? ", packets dropped" : "")
        << (call.do_lost ? "" : ", losses not reported");
}

// 1.2 s of speech a call: the calls run in real time.
constexpr size_t kFramesSent = 120;

// Single losses and a run of three, never the first two packets (the
// jitter buffer learns the stream from them) nor the last two (no later
// packet would reveal the loss before the stream ends).
bool lost_packet(size_t i, size_t packets) {
    if (i < 2 || i + 2 >= packets) return false;
    return i % 7 == 3 || (i >= packets / 2 && i < packets / 2 + 3);
}

// The frames sent, back to back, and which of them never arrived.
void frames_of(const std::vector<SentPacket>& sent, std::vector<unsigned char>& frames, std::vector<bool>& lost) {
    for (const SentPacket& p : sent) {
        frames.insert(frames.end(), p.payload.begin(), p.payload.end());
        lost.insert(lost.end(), p.payload.size() / BRENVO_FRAME_BYTES, p.dropped);
    }
}

class RtpLoopback : public ::testing::TestWithParam<Call> {
protected:
    void SetUp() override {
        ASSERT_EQ(gst_ready(), "");
        BRENVO_REQUIRE_SPEECH();
    }
};

TEST_P(RtpLoopback, ReceivedSpeechEqualsTheLibrarysDecodingOfTheFramesSent) {
    const Call call = GetParam();
    const size_t frames_sent = kFramesSent;
    const size_t per_packet = static_cast<size_t>(call.ptime_ms / 10);
    const size_t packets = (frames_sent + per_packet - 1) / per_packet;
    tool_test::TempDir dir;
    std::vector<unsigned char> speech;
    ASSERT_TRUE(read_file(speech_path("hts1a"), speech));
    speech.resize(frames_sent * BRENVO_FRAME_SAMPLES * 2);
    const std::string raw = dir.path("sent.raw");
    tool_test::write_file(raw, speech);

    GstRtpReceiver receiver(dir.path("received.wav"), call.do_lost);
    ASSERT_NE(receiver.port(), 0);
    std::vector<SentPacket> sent;
    const auto drop = [&](size_t i) { return call.lossy && lost_packet(i, packets); };
    ASSERT_EQ(send_with_gstreamer(raw, receiver.port(), call.ptime_ms, drop, sent), "");
    ASSERT_EQ(receiver.finish(frames_sent * BRENVO_FRAME_SAMPLES, 10000), "");

    std::vector<unsigned char> frames;
    std::vector<bool> lost;
    frames_of(sent, frames, lost);
    ASSERT_EQ(sent.size(), packets);
    ASSERT_EQ(frames.size(), frames_sent * BRENVO_FRAME_BYTES);
    for (size_t i = 0; i + 1 < sent.size(); i++)
        EXPECT_EQ(sent[i].payload.size(), per_packet * BRENVO_FRAME_BYTES) << "packet " << sent[i].seq;
    std::string dropped;
    for (const SentPacket& p : sent)
        if (p.dropped) dropped += " " + std::to_string(p.seq);
    EXPECT_EQ(dropped.empty(), !call.lossy);

    std::vector<short> received;
    ASSERT_TRUE(read_wav(dir.path("received.wav"), received));
    const std::vector<short> want = decode_with_new_handle(frames, lost);
    ASSERT_EQ(received.size(), want.size()) << "sequence numbers dropped:" << dropped;
    for (size_t i = 0; i < want.size(); i++)
        ASSERT_EQ(received[i], want[i]) << "sample " << i << " (frame " << i / BRENVO_FRAME_SAMPLES
                                        << "); sequence numbers dropped:" << dropped;
}

INSTANTIATE_TEST_SUITE_P(GStreamerPayloader, RtpLoopback,
                         ::testing::Values(Call{10, false}, Call{20, false}, Call{60, false}, Call{10, true},
                                           Call{20, true}, Call{60, true}, Call{20, true, false}),
                         call_name);

}  // namespace
}  // namespace brenvo_test
