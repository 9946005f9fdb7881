// brenvo rtp send and receive over loopback, IPv4 and IPv6: the packets send
// puts on the wire, what receive makes of them (the library's decoding of
// the frames sent, exactly the dropped packets' frames concealed), its
// endings (idle, Ctrl-C completes the file, a second one leaves none) and
// the command lines both refuse. Every tool runs with a timeout.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "brenvo_fixture.h"
#include "loss_model.h"
#include "require_speech.h"
#include "rtp_tool_support.h"
#include "run_tool.h"

namespace tool_test {
namespace {

// Milliseconds a background receiver gets to report its port, and again to finish. The longest
// clip here is 120 frames, 1.2 s when paced, so reaching the limit means a hang and not a slow
// run.
constexpr int kTimeoutMs = 20000;

ToolRun brenvo(const std::vector<std::string>& args) { return run_tool(BRENVO_TOOL, args); }

// Turns the settings the test also gives to dropped_packets into the options of send, so that the
// tool and the expectation lose the same packets. No loss gives no options at all, and --burst
// goes in only beside --loss, because send refuses it alone. {30, 2, 11} becomes a loss of 30, a
// seed of 11 and a burst of 2.
std::vector<std::string> loss_args(const brenvo::audio::LossSettings& loss) {
    if (loss.loss_percent == 0) return {};
    std::vector<std::string> args = {"--loss", std::to_string(loss.loss_percent), "--seed", std::to_string(loss.seed)};
    if (loss.mean_burst > 0) args.insert(args.end(), {"--burst", std::to_string(loss.mean_burst)});
    return args;
}

// Whether this machine has IPv6 on loopback (a container may not).
bool have_ipv6_loopback() {
    // Creating the socket can succeed where loopback has no IPv6 address, so the bind to ::1
    // decides. The port stays 0, which lets the system choose a free one and avoids a clash.
    const int fd = socket(AF_INET6, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

// A UDP socket on 127.0.0.1 that the test reads packets from itself.
class TestSocket {
public:
    // The port is 0 at the bind, so the system picks a free one, and getsockname then writes the
    // real number over a. From here on datagrams queue in the kernel, so a sender may run before
    // the test reads.
    TestSocket() {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        socklen_t length = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
    }
    ~TestSocket() { close(fd_); }
    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

    // Every datagram waiting, in order.
    std::vector<std::vector<unsigned char>> take_all() {
        // MSG_DONTWAIT makes recv return -1 once the queue is empty, which ends the loop; a
        // datagram of length 0 would still be kept. Nothing here waits for a packet on its way, so
        // call this after the sender has exited. The buffer is ample: the largest packet expected
        // in these tests is 12 + 20 * 10 = 212 bytes.
        std::vector<std::vector<unsigned char>> out;
        unsigned char buf[2048];
        for (ssize_t n; (n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT)) >= 0;) out.emplace_back(buf, buf + n);
        return out;
    }

    void send_to(int port, const std::vector<unsigned char>& bytes) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        EXPECT_EQ(sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a),
                  static_cast<ssize_t>(bytes.size()));
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Reads four bytes in network order. The caller must have checked that at + 3 is inside b. The
// bytes are widened to 32 bits unsigned before the shift, since a byte of 0x80 or more shifted by
// 24 would not fit an int.
std::uint32_t be32(const std::vector<unsigned char>& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The sizes are compared before the loop so that indexing got stays in range, and the loop stops
// at the first difference instead of printing thousands. A failed ASSERT leaves this helper, not
// the test that called it.
void expect_samples(const std::string& wav, const std::vector<short>& want, const std::string& context) {
    Audio got;
    ASSERT_TRUE(read_audio(wav, got)) << wav << " " << context;
    EXPECT_EQ(got.rate, 8000);
    ASSERT_EQ(got.samples.size(), want.size()) << context;
    for (std::size_t i = 0; i < want.size(); i++)
        ASSERT_EQ(got.samples[i], want[i]) << "sample " << i << " (frame " << i / 80 << "); " << context;
}

// GoogleTest makes a new fixture object for each test, so dir_ is a fresh directory every time and
// the checks of its entries see one test's files.
class RtpToolTest : public ::testing::Test {
protected:
    void SetUp() override { BRENVO_REQUIRE_SPEECH(); }
    TempDir dir_;
};

// ---- send, read by the test.

struct SendCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and hold just
    // letters, digits and underscores.
    const char* name;
    const char* input;  // "raw", "frames" or "wav16" (16 kHz stereo: resampled as brenvo encode does)
    // A multiple of 10, because a frame lasts 10 ms and the test divides by that to get frames per
    // packet.
    int ptime_ms;
    brenvo::audio::LossSettings loss;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SendCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const SendCase& c, std::ostream* os) { *os << c.name; }

class RtpSend : public RtpToolTest, public ::testing::WithParamInterface<SendCase> {};

// Runs send to its end, then reads the queued datagrams and walks them beside the model's list of
// dropped packets. The header fields, the payload and the tool's own summary must all agree with
// that list.
TEST_P(RtpSend, PacketsCarryTheFramesOfBrenvoEncodeWithTheModelsPacketsMissing) {
    const SendCase c = GetParam();
    const SpeechClip clip = speech_clip(103);  // not a whole number of packets: the last one is shorter
    const std::string raw = dir_.path("speech.raw");
    write_samples(raw, clip.pcm);
    std::string input = raw;
    std::vector<std::string> options;
    if (std::string(c.input) == "frames") {
        input = dir_.path("speech.frames");
        write_file(input, clip.frames);
        options.push_back("--frames");
    } else if (std::string(c.input) == "wav16") {
        input = dir_.path("speech16.wav");
        SF_INFO info{};
        info.samplerate = 16000;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(input.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        std::vector<short> stereo;
        // Each 8 kHz sample x becomes two stereo pairs, (x, x) and (x, x / 2), which doubles the
        // rate and keeps the duration. The channels differ in the second pair, so taking one
        // channel is not the same as mixing both.
        for (std::size_t i = 0; i < clip.pcm.size(); i++)
            stereo.insert(stereo.end(), {clip.pcm[i], clip.pcm[i], clip.pcm[i], static_cast<short>(clip.pcm[i] / 2)});
        // sf_writef_short counts pairs of samples, not single values, hence the division by the
        // two channels.
        sf_writef_short(f, stereo.data(), static_cast<sf_count_t>(stereo.size() / 2));
        sf_close(f);
    }
    // Raw and frames input must give the clip's own frames. The 16 kHz file is resampled first, so
    // its frames differ, and the reference for it is what brenvo encode makes of the same file.
    std::vector<unsigned char> frames = clip.frames;
    if (std::string(c.input) == "wav16") {
        ASSERT_EQ(brenvo({"encode", input, dir_.path("encoded.frames")}).exit_code, 0);
        frames = file_bytes(dir_.path("encoded.frames"));
    }

    // Bound before send starts and read after it ends: the packets wait in the socket's receive
    // buffer meanwhile, so the whole stream has to fit there.
    TestSocket socket;
    std::vector<std::string> args = {"rtp", "send", "--fast", "--ssrc", "0xc0ffee01", "--ptime", std::to_string(c.ptime_ms)};
    args.insert(args.end(), options.begin(), options.end());
    const std::vector<std::string> loss = loss_args(c.loss);
    args.insert(args.end(), loss.begin(), loss.end());
    args.insert(args.end(), {input, socket.address()});
    const ToolRun run = brenvo(args);
    ASSERT_EQ(run.exit_code, 0) << run.out;

    const std::size_t per_packet = static_cast<std::size_t>(c.ptime_ms / 10);
    const std::size_t frame_count = frames.size() / 10;
    // Rounds up so that a shorter last packet counts. 103 frames at 2 per packet give (103 + 1) /
    // 2 = 52 packets, the last with one frame; at 20 per packet they give 6, the last with three.
    const std::size_t packets = (frame_count + per_packet - 1) / per_packet;
    const std::vector<bool> dropped = dropped_packets(packets, c.loss);
    const std::vector<std::vector<unsigned char>> got = socket.take_all();
    std::size_t next = 0;
    std::uint16_t first_sequence = 0;
    std::uint32_t first_timestamp = 0;
    // i numbers the packets before loss and next counts the ones that arrived. They drift apart by
    // one at each drop, so header values are worked out from i and the datagram is taken by next.
    for (std::size_t i = 0; i < packets; i++) {
        if (dropped[i]) continue;
        ASSERT_LT(next, got.size()) << "packet " << i << " never came";
        const std::vector<unsigned char>& p = got[next++];
        ASSERT_GE(p.size(), 12u);
        const std::uint16_t sequence = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
        const std::uint32_t timestamp = be32(p, 4);
        // The test does not fix where numbering starts, so it reckons back to packet 0 from the
        // first arrival; next is already 1 by then. If packet 2 is the first to come, with
        // sequence s, packet 0 had s - 2. The cast keeps that in 16 bits: s = 1 gives 65535.
        if (next == 1) {
            first_sequence = static_cast<std::uint16_t>(sequence - i);
            first_timestamp = timestamp - static_cast<std::uint32_t>(80 * per_packet * i);
        }
        EXPECT_EQ(p[0], 0x80) << "V=2, no padding, extension or CSRCs";
        // The marker belongs to packet 0 itself, not to the first arrival: if the model drops
        // packet 0, no packet may carry it. With the marker the byte is 0x80 | 18 = 0x92.
        EXPECT_EQ(p[1], (i == 0 ? 0x80 : 0) | 18) << "marker on the first packet only, payload type 18; packet " << i;
        // The sum is cut to 16 bits because sequence numbers go from 65535 back to 0.
        EXPECT_EQ(sequence, static_cast<std::uint16_t>(first_sequence + i)) << "a dropped packet's number is skipped";
        EXPECT_EQ(timestamp, first_timestamp + 80 * per_packet * i);
        EXPECT_EQ(be32(p, 8), 0xc0ffee01u);
        // The last packet may be short. At 3 frames per packet, packet 34 starts at frame 102 of
        // 103, so count is min(3, 1) = 1 and the payload must be 10 bytes.
        const std::size_t first = i * per_packet, count = std::min(per_packet, frame_count - first);
        EXPECT_EQ(std::vector<unsigned char>(p.begin() + 12, p.end()),
                  std::vector<unsigned char>(frames.begin() + static_cast<std::ptrdiff_t>(10 * first),
                                             frames.begin() + static_cast<std::ptrdiff_t>(10 * (first + count))))
            << "packet " << i;
    }
    // The loop stops looking after the last expected packet, so a repeated or surplus datagram
    // shows up here.
    EXPECT_EQ(next, got.size()) << "more packets than sent";
    std::size_t drops = 0;
    for (const bool d : dropped) drops += d ? 1 : 0;
    // Checks the case itself, in both directions: a seed that happened to drop nothing would leave
    // the loss untested, and a case without loss must drop nothing.
    EXPECT_EQ(c.loss.loss_percent > 0, drops > 0) << "the case must drop packets when it has loss";
    EXPECT_NE(run.out.find(std::to_string(packets - drops) + " of " + std::to_string(packets) + " packets"),
              std::string::npos)
        << run.out;
}

// The cases cover the three kinds of input with 2, 3, 20 and 1 frames per packet. The loss triples
// are percent, mean burst and seed, where a burst of 0 leaves out --burst.
INSTANTIATE_TEST_SUITE_P(
    Inputs, RtpSend,
    ::testing::Values(SendCase{"RawPtime20", "raw", 20, {}}, SendCase{"FramesPtime30Loss20", "frames", 30, {20, 0, 5}},
                      SendCase{"Wav16kStereoPtime200Loss", "wav16", 200, {30, 2, 11}},
                      SendCase{"RawPtime10Bursts", "raw", 10, {25, 3, 2}}),
    [](const ::testing::TestParamInfo<SendCase>& p) { return std::string(p.param.name); });

// ---- send to receive, in real time.

struct Call {
    const char* name;
    // An IPv6 address keeps its brackets, because a colon and the port are appended to this text.
    const char* address;  // without the port
    int ptime_ms;
    brenvo::audio::LossSettings loss;
};

void PrintTo(const Call& c, std::ostream* os) { *os << c.name; }

class RtpCall : public RtpToolTest, public ::testing::WithParamInterface<Call> {};

// 1.2 s of speech, paced in real time; a packet more than 200 ms late would
// be played as lost, which on loopback none is.
TEST_P(RtpCall, ReceivedAudioIsTheLibrarysDecodingWithTheDroppedPacketsConcealed) {
    const Call c = GetParam();
    if (std::string(c.address) == "[::1]" && !have_ipv6_loopback()) GTEST_SKIP() << "no IPv6 on loopback here";
    const SpeechClip clip = speech_clip(120);
    const std::string raw = dir_.path("speech.raw");
    write_samples(raw, clip.pcm);
    const std::size_t per_packet = static_cast<std::size_t>(c.ptime_ms / 10);
    // 120 frames make 60 packets of 20 ms or 20 packets of 60 ms. The check below counts in
    // frames: a run of three lost 60 ms packets is 18 and passes, four would be 24 and fail.
    const std::vector<bool> dropped = dropped_packets((120 + per_packet - 1) / per_packet, c.loss);
    // The buffer conceals 200 ms at most, then plays silence.
    ASSERT_LE(longest_drop_run(dropped) * per_packet, 20u) << "the seed makes a burst longer than 200 ms";

    // Port 0 lets the system choose, and the test learns the number from the receiver's output.
    // The sender must not start before that, or its first packets would reach no one. The idle
    // time of 0.7 s is well above the longest gap that the check above lets through.
    BackgroundTool receiver(BRENVO_TOOL, {"rtp", "receive", "--idle", "0.7", "--jitter-buffer", "200",
                                          std::string(c.address) + ":0", dir_.path("out.wav")});
    const int port = listening_port(receiver, kTimeoutMs);
    ASSERT_NE(port, 0) << receiver.output();
    std::vector<std::string> args = {"rtp", "send", "--ptime", std::to_string(c.ptime_ms)};
    const std::vector<std::string> loss = loss_args(c.loss);
    args.insert(args.end(), loss.begin(), loss.end());
    args.insert(args.end(), {raw, std::string(c.address) + ":" + std::to_string(port)});
    const ToolRun sent = brenvo(args);
    ASSERT_EQ(sent.exit_code, 0) << sent.out;
    const ToolRun received = receiver.finish(kTimeoutMs);
    ASSERT_EQ(received.exit_code, 0) << received.out;

    // Checked ahead of the samples because a late packet is played as lost: a mismatch in the
    // audio then has its cause printed first.
    EXPECT_EQ(reported(received.out, "late"), 0) << received.out;
    EXPECT_EQ(reported(received.out, "duplicates"), 0) << received.out;
    // The 200 is the delay given as --jitter-buffer above, and the two must change together: it
    // sets the silence the expected audio starts with.
    expect_samples(dir_.path("out.wav"), expected_playout(clip.frames, per_packet, dropped, 200),
                   "sender: " + sent.out + "receiver: " + received.out);
}

INSTANTIATE_TEST_SUITE_P(Loopback, RtpCall,
                         ::testing::Values(Call{"Ipv4Clean", "127.0.0.1", 20, {}},
                                           Call{"Ipv6BurstLoss", "[::1]", 20, {15, 2, 4}},
                                           Call{"Ipv4Ptime60Loss", "127.0.0.1", 60, {20, 0, 9}}),
                         [](const ::testing::TestParamInfo<Call>& p) { return std::string(p.param.name); });

// ---- how receive ends.

class RtpReceive : public RtpToolTest {
protected:
    // A receiver on 127.0.0.1 into out, and the clip sent to it as fast as it goes.
    int start(BackgroundTool& receiver, const SpeechClip& clip) {
        // Waits for the port, then runs send to its end. On return the datagrams have been sent,
        // but the receiver may not have read them. It leaves speech.raw in dir_, which the
        // directory checks count. The checks are EXPECT because a function that returns a value
        // cannot use ASSERT.
        const int port = listening_port(receiver, kTimeoutMs);
        EXPECT_NE(port, 0) << receiver.output();
        write_samples(dir_.path("speech.raw"), clip.pcm);
        const ToolRun sent = brenvo({"rtp", "send", "--fast", dir_.path("speech.raw"), "127.0.0.1:" + std::to_string(port)});
        EXPECT_EQ(sent.exit_code, 0) << sent.out;
        return port;
    }
};

// Packets that had come when Ctrl-C did are part of the file, whether or not
// the receiver had read them yet.
TEST_F(RtpReceive, CtrlCCompletesTheFileOfWhatWasReceived) {
    const SpeechClip clip = speech_clip(50);
    BackgroundTool receiver(BRENVO_TOOL, {"rtp", "receive", "127.0.0.1:0", "-o", dir_.path("out.wav")});
    start(receiver, clip);
    // Sent as soon as send has exited, so some of the 25 packets may still be waiting in the
    // receiver's socket.
    receiver.signal(SIGINT);
    const ToolRun run = receiver.finish(kTimeoutMs);
    ASSERT_EQ(run.exit_code, 0) << run.out;
    EXPECT_NE(run.out.find("interrupted"), std::string::npos) << run.out;
    // Sent at once, the packets came within a few ticks of the first: as
    // many frames of silence as ticks passed (at most the delay's 6), then
    // the stream, which the end plays out at once.
    Audio got;
    ASSERT_TRUE(read_audio(dir_.path("out.wav"), got));
    // 50 frames in 25 packets, none dropped, with a delay of 0: the stream without leading
    // silence, whose length varies and is measured below.
    const std::vector<short> stream = expected_playout(clip.frames, 2, std::vector<bool>(25), 0);
    // Has to stop the test when it fails, since the unsigned subtraction below would wrap to a
    // huge number and the iterators built from it would leave the vector.
    ASSERT_GE(got.samples.size(), stream.size()) << run.out;
    const std::size_t silence = got.samples.size() - stream.size();
    EXPECT_LE(silence, 6u * 80) << run.out;
    EXPECT_EQ(std::vector<short>(got.samples.begin(), got.samples.begin() + static_cast<std::ptrdiff_t>(silence)),
              std::vector<short>(silence, 0));
    EXPECT_TRUE(std::equal(stream.begin(), stream.end(), got.samples.begin() + static_cast<std::ptrdiff_t>(silence)))
        << run.out;
}

// A sender in real time, a receiver told to take 0.4 s: it stops while the
// sender goes on, with the start of the stream in its file.
TEST_F(RtpReceive, DurationTakesThePacketsOfThatLongFromTheFirst) {
    const SpeechClip clip = speech_clip(120);
    write_samples(dir_.path("speech.raw"), clip.pcm);
    BackgroundTool receiver(BRENVO_TOOL, {"rtp", "receive", "--duration", "0.4", "127.0.0.1:0", dir_.path("out.wav")});
    const int port = listening_port(receiver, kTimeoutMs);
    ASSERT_NE(port, 0) << receiver.output();
    // Runs in the background because the receiver has to end first: waiting for this sender would
    // take the full 1.2 s and hide whether --duration stopped anything.
    BackgroundTool sender(BRENVO_TOOL, {"rtp", "send", dir_.path("speech.raw"), "127.0.0.1:" + std::to_string(port)});
    const ToolRun run = receiver.finish(kTimeoutMs);
    ASSERT_EQ(run.exit_code, 0) << run.out;
    Audio got;
    ASSERT_TRUE(read_audio(dir_.path("out.wav"), got));
    // 60 ms of the buffer's silence, and the frames of the 20 packets of
    // 20 ms that come in the first 0.4 s; on a loaded machine a late first
    // packet lets a few more in, a sender held back fewer.
    EXPECT_LE(got.samples.size(), (6 + 60u) * 80) << run.out;
    // The nominal result is 6 frames of silence and 40 of speech, 46 * 80 = 3680 samples. The two
    // bounds accept 26 to 66 frames, 2080 to 5280 samples.
    EXPECT_GE(got.samples.size(), (6 + 20u) * 80) << run.out;
    // The expected playout of the whole clip, with the 60 ms of silence in front. The file is
    // compared as a prefix of it, so the exact stopping point does not matter.
    const std::vector<short> all = expected_playout(clip.frames, 2, std::vector<bool>(60), 60);
    EXPECT_TRUE(std::equal(got.samples.begin(), got.samples.end(), all.begin())) << "not the stream's start";
}  // the sender, still sending, is stopped here

// The second interruption comes before the program can run on after the
// first: stopped, it is sent SIGINT and then SIGTERM, and continued.
TEST_F(RtpReceive, ASecondInterruptionLeavesNoOutputAndTheOldOneAsItWas) {
    const SpeechClip clip = speech_clip(50);
    write_file(dir_.path("out.wav"), {'o', 'l', 'd'});
    BackgroundTool receiver(BRENVO_TOOL, {"rtp", "receive", "127.0.0.1:0", dir_.path("out.wav")});
    start(receiver, clip);
    receiver.signal(SIGSTOP);
    receiver.signal(SIGINT);
    receiver.signal(SIGTERM);
    receiver.signal(SIGCONT);
    const ToolRun run = receiver.finish(kTimeoutMs);
    // The process must die of the second signal itself, not catch it and exit with a code of its
    // own.
    EXPECT_EQ(run.signal, SIGTERM) << run.out;
    EXPECT_EQ(file_bytes(dir_.path("out.wav")), (std::vector<unsigned char>{'o', 'l', 'd'}));
    // speech.raw comes from start(). Any other name would be a partial output left behind.
    EXPECT_EQ(directory_entries(dir_.dir()), (std::set<std::string>{"out.wav", "speech.raw"}));
}

TEST_F(RtpReceive, WithoutAnyPacketOfTheStreamNothingIsWrittenAndThePayloadTypesSeenAreNamed) {
    {
        // Nothing is sent to this receiver, so the idle time has to run out without a first
        // packet. The block ends its life before the second receiver starts on the same output
        // path.
        BackgroundTool receiver(BRENVO_TOOL, {"rtp", "receive", "--idle", "0.2", "127.0.0.1:0", dir_.path("out.wav")});
        ASSERT_NE(listening_port(receiver, kTimeoutMs), 0) << receiver.output();
        const ToolRun run = receiver.finish(kTimeoutMs);
        EXPECT_EQ(run.exit_code, 1) << run.out;
        EXPECT_NE(run.out.find("no packets came to 127.0.0.1:"), std::string::npos) << run.out;
    }
    BackgroundTool receiver(BRENVO_TOOL, {"rtp", "receive", "--idle", "0.5", "127.0.0.1:0", dir_.path("out.wav")});
    const int port = listening_port(receiver, kTimeoutMs);
    ASSERT_NE(port, 0) << receiver.output();
    TestSocket socket;
    // Two packets of payload type 0 (8 kHz mu-law), with 160 bytes of payload each.
    for (unsigned char seq = 1; seq <= 2; seq++) {
        std::vector<unsigned char> p = {0x80, 0, 0, seq, 0, 0, 0, static_cast<unsigned char>(160 * seq), 1, 2, 3, 4};
        // Pads the 12 header bytes to 172 with 0xff, so that the packet is well formed and can be
        // turned down for its payload type alone.
        p.resize(12 + 160, 0xff);
        socket.send_to(port, p);
    }
    const ToolRun run = receiver.finish(kTimeoutMs);
    EXPECT_EQ(run.exit_code, 1) << run.out;
    EXPECT_NE(run.out.find("payload types seen: 0"), std::string::npos) << run.out;
    // An empty directory shows that neither the output nor a temporary file remains after either
    // run.
    EXPECT_EQ(directory_entries(dir_.dir()), std::set<std::string>{});
}

// An existing OUT stays with --no-clobber (nothing is received), and a
// read-only one always.
TEST_F(RtpReceive, AnExistingOutputIsKeptWithNoClobberAndAReadOnlyOneAlways) {
    const std::vector<unsigned char> old = {'o', 'l', 'd'};
    write_file(dir_.path("out.wav"), old);
    const ToolRun kept = brenvo({"rtp", "receive", "-n", "--idle", "5", "127.0.0.1:0", dir_.path("out.wav")});
    EXPECT_EQ(kept.exit_code, 0) << kept.out;
    EXPECT_NE(kept.out.find("exists, not replaced (--no-clobber)"), std::string::npos) << kept.out;
    // The decision to keep the file must come before the socket is announced; otherwise the tool
    // would sit out its 5 s of idling for nothing.
    EXPECT_EQ(kept.out.find("listening"), std::string::npos) << kept.out;
    chmod(dir_.path("out.wav").c_str(), 0444);
    // Without -n an existing file would be replaced, so the file's mode is what stops this run.
    // Unlike the kept file above, which is a success, this is an error with exit code 1.
    const ToolRun refused = brenvo({"rtp", "receive", "--idle", "5", "127.0.0.1:0", dir_.path("out.wav")});
    EXPECT_EQ(refused.exit_code, 1) << refused.out;
    EXPECT_NE(refused.out.find("Read-only file, not replaced"), std::string::npos) << refused.out;
    EXPECT_EQ(file_bytes(dir_.path("out.wav")), old);
    EXPECT_EQ(directory_entries(dir_.dir()), std::set<std::string>{"out.wav"});
}

// ---- command lines refused.

TEST(RtpToolUsage, BadCommandLinesAreRefusedWithExitTwoAndAReason) {
    struct Case {
        std::vector<std::string> args;
        // A part of the message that is enough to tell the reason; the rest of the wording is free
        // to change.
        const char* says;
    };
    // Several values sit just past a limit: 4294967296 is 2^32, one more than an SSRC can hold,
    // 128 is one more than a 7-bit payload type, and 25 lies within 10 to 200 but is not a whole
    // number of frames. Port 0 is refused for send, which needs a real destination, while receive
    // accepts it.
    const Case cases[] = {
        {{"rtp"}, "no command given"},
        {{"rtp", "play"}, "unknown command 'play'"},
        {{"rtp", "send", "x.raw"}, "needs a file and an address"},
        {{"rtp", "send", "x.raw", "127.0.0.1"}, "has no port"},
        {{"rtp", "send", "x.raw", "::1:5004"}, "in brackets"},
        {{"rtp", "send", "x.raw", "[::1]:70000"}, "port must be a number from 1"},
        {{"rtp", "send", "x.raw", "127.0.0.1:0"}, "port must be a number from 1"},
        {{"rtp", "send", "--ptime", "25", "x.raw", "127.0.0.1:5004"}, "--ptime needs 10 to 200 ms"},
        {{"rtp", "send", "--ptime", "210", "x.raw", "127.0.0.1:5004"}, "--ptime needs 10 to 200 ms"},
        {{"rtp", "send", "--ssrc", "4294967296", "x.raw", "127.0.0.1:5004"}, "--ssrc needs"},
        {{"rtp", "send", "--ssrc", "0x", "x.raw", "127.0.0.1:5004"}, "--ssrc needs"},
        {{"rtp", "send", "--burst", "2", "x.raw", "127.0.0.1:5004"}, "--burst needs --loss"},
        {{"rtp", "send", "--loss", "90", "--burst", "2", "x.raw", "127.0.0.1:5004"}, "can be at most"},
        {{"rtp", "send", "--raw", "--frames", "x.raw", "127.0.0.1:5004"}, "--raw and --frames"},
        {{"rtp", "send", "--payload-type", "128", "x.raw", "127.0.0.1:5004"}, "--payload-type needs"},
        {{"rtp", "receive", "127.0.0.1:0"}, "needs an address and an output"},
        {{"rtp", "receive", "-o", "out.wav", "127.0.0.1:0", "more.wav"}, "too many arguments"},
        {{"rtp", "receive", "127.0.0.1:0", "out.mp3"}, "cannot write .mp3"},
        {{"rtp", "receive", "--jitter-buffer", "5001", "127.0.0.1:0", "out.wav"}, "--jitter-buffer needs"},
        {{"rtp", "receive", "--idle", "0", "127.0.0.1:0", "out.wav"}, "--idle needs"},
        {{"rtp", "receive", "--duration", "x", "127.0.0.1:0", "out.wav"}, "--duration needs"},
        {{"rtp", "receive", "--loss", "5", "127.0.0.1:0", "out.wav"}, "unknown option '--loss'"},
    };
    // The test creates none of the files named, so exit code 2 with the stated reason also shows
    // that the arguments are judged before a file is opened; a missing input gives 1.
    for (const Case& c : cases) {
        const ToolRun run = brenvo(c.args);
        std::string line;
        for (const std::string& a : c.args) line += " " + a;
        EXPECT_EQ(run.exit_code, 2) << line << "\n" << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << line << "\n" << run.out;
    }
}

TEST(RtpToolUsage, APortInUseAndAMissingFileFailWithExitOne) {
    // Held open through the whole test: it occupies the port the receiver asks for, and then
    // serves as the destination that must stay silent.
    TestSocket socket;
    const ToolRun busy = brenvo({"rtp", "receive", "--idle", "1", socket.address(), "/tmp/never-written.wav"});
    EXPECT_EQ(busy.exit_code, 1) << busy.out;
    EXPECT_NE(busy.out.find("cannot listen on " + socket.address()), std::string::npos) << busy.out;
    EXPECT_FALSE(file_exists("/tmp/never-written.wav"));
    const ToolRun missing = brenvo({"rtp", "send", "/nonexistent/speech.wav", socket.address()});
    EXPECT_EQ(missing.exit_code, 1) << missing.out;
    EXPECT_NE(missing.out.find("/nonexistent/speech.wav"), std::string::npos) << missing.out;
    // The input is missing, so send has to fail before a single packet goes out.
    EXPECT_TRUE(socket.take_all().empty());
}

}  // namespace
}  // namespace tool_test
