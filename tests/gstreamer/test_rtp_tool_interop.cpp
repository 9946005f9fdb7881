// brenvo rtp send and receive with GStreamer at the other end, over
// 127.0.0.1 in real time: our packets through udpsrc ! rtpjitterbuffer !
// rtpg729depay ! brenvodec, and brenvoenc ! rtpg729pay ! udpsink into our
// receiver; either way, with packets dropped on the way, the speech is the
// library's decoding of the frames sent with exactly the dropped packets'
// frames concealed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brenvo.h"
#include "gst_test_support.h"
#include "handle_coding.h"
#include "require_speech.h"
#include "rtp_pipelines.h"
#include "rtp_tool_support.h"
#include "run_tool.h"

namespace brenvo_test {
namespace {

constexpr size_t kFrames = 120;  // 1.2 s
constexpr int kTimeoutMs = 20000;

void expect_equal(const std::vector<short>& got, const std::vector<short>& want, const std::string& context) {
    ASSERT_EQ(got.size(), want.size()) << context;
    for (size_t i = 0; i < want.size(); i++)
        ASSERT_EQ(got[i], want[i]) << "sample " << i << " (frame " << i / BRENVO_FRAME_SAMPLES << "); " << context;
}

class RtpToolWithGStreamer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(gst_ready(), "");
        BRENVO_REQUIRE_SPEECH();
        clip_ = tool_test::speech_clip(kFrames);
        tool_test::write_samples(dir_.path("speech.raw"), clip_.pcm);
    }
    tool_test::TempDir dir_;
    tool_test::SpeechClip clip_;
};

// GStreamer's jitter buffer learns a stream from its first packets and
// cannot know of a loss at its end: the seed keeps the first two and the
// last two packets.
TEST_F(RtpToolWithGStreamer, OurSenderIntoGStreamersJitterBufferAndDecoder) {
    const brenvo::audio::LossSettings loss{15, 0, 6};
    const size_t per_packet = 2, packets = kFrames / per_packet;
    const std::vector<bool> dropped = tool_test::dropped_packets(packets, loss);
    ASSERT_TRUE(!dropped[0] && !dropped[1] && !dropped[packets - 2] && !dropped[packets - 1]) << "another seed";
    ASSERT_GT(tool_test::longest_drop_run(dropped), 0u);

    GstRtpReceiver receiver(dir_.path("received.wav"), true);
    ASSERT_NE(receiver.port(), 0);
    const tool_test::ToolRun sent = tool_test::run_tool(
        BRENVO_TOOL, {"rtp", "send", "--loss", "15", "--seed", "6", dir_.path("speech.raw"),
                      "127.0.0.1:" + std::to_string(receiver.port())});
    ASSERT_EQ(sent.exit_code, 0) << sent.out;
    ASSERT_EQ(receiver.finish(kFrames * BRENVO_FRAME_SAMPLES, 10000), "") << sent.out;

    std::vector<short> received;
    ASSERT_TRUE(read_wav(dir_.path("received.wav"), received));
    expect_equal(received, decode_with_new_handle(clip_.frames, tool_test::lost_frames(kFrames, per_packet, dropped)),
                 sent.out);
}

TEST_F(RtpToolWithGStreamer, GStreamersPayloaderIntoOurReceiver) {
    tool_test::BackgroundTool receiver(BRENVO_TOOL, {"rtp", "receive", "--idle", "0.7", "--jitter-buffer", "200",
                                                     "127.0.0.1:0", dir_.path("received.wav")});
    const int port = tool_test::listening_port(receiver, kTimeoutMs);
    ASSERT_NE(port, 0) << receiver.output();
    // 40 packets of 30 ms: single losses and a run of three, never among
    // the first or the last two.
    const auto drop = [](size_t i) { return i == 5 || i == 17 || (i >= 24 && i < 27) || i == 33; };
    std::vector<SentPacket> sent;
    ASSERT_EQ(send_with_gstreamer(dir_.path("speech.raw"), port, 30, drop, sent), "");
    const tool_test::ToolRun run = receiver.finish(kTimeoutMs);
    ASSERT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(tool_test::reported(run.out, "late"), 0) << run.out;

    std::vector<unsigned char> frames;
    std::vector<bool> lost;
    for (const SentPacket& p : sent) {
        frames.insert(frames.end(), p.payload.begin(), p.payload.end());
        lost.insert(lost.end(), p.payload.size() / BRENVO_FRAME_BYTES, p.dropped);
    }
    ASSERT_EQ(frames.size(), kFrames * BRENVO_FRAME_BYTES);
    ASSERT_TRUE(lost[5 * 3] && lost[33 * 3]);
    std::vector<short> received;
    ASSERT_TRUE(read_wav(dir_.path("received.wav"), received));
    // 200 ms of the jitter buffer's silence, then the stream.
    std::vector<short> want(20 * BRENVO_FRAME_SAMPLES, 0);
    const std::vector<short> decoded = decode_with_new_handle(frames, lost);
    want.insert(want.end(), decoded.begin(), decoded.end());
    expect_equal(received, want, run.out);
}

}  // namespace
}  // namespace brenvo_test
