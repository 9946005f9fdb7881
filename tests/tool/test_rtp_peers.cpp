// brenvo rtp send and receive with real peers from Debian: tcpdump captures
// our sender on the loopback interface, tcpreplay plays the capture back
// into our receiver with its original timing. Each test runs in a network
// namespace of its own (so the ports are its own, and the settings below
// touch no one else's loopback) and needs root, as capturing does.
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "brenvo_fixture.h"
#include "require_speech.h"
#include "rtp_tool_support.h"
#include "run_tool.h"
#include "speech_corpus.h"

namespace tool_test {
namespace {

constexpr int kTimeoutMs = 20000;

bool on_path(const std::string& program) {
    return run_tool("sh", {"-c", "command -v " + program}).exit_code == 0;
}

// Empty when this process is in a network namespace of its own with
// loopback up, else why not. Loopback there also takes packets that come
// from 127.0.0.0/8 through a packet socket (tcpreplay's), which the kernel
// otherwise drops as martians.
std::string private_loopback() {
    if (unshare(CLONE_NEWNET) != 0) return std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    std::strcpy(request.ifr_name, "lo");
    const bool up = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &request) == 0 &&
                    (request.ifr_flags |= IFF_UP, ioctl(fd, SIOCSIFFLAGS, &request) == 0);
    if (fd >= 0) close(fd);
    if (!up) return std::string("cannot bring loopback up: ") + std::strerror(errno);
    for (const char* setting : {"route_localnet", "accept_local"}) {
        const std::string path = std::string("/proc/sys/net/ipv4/conf/lo/") + setting;
        const int f = open(path.c_str(), O_WRONLY);
        const bool set = f >= 0 && write(f, "1", 1) == 1;
        if (f >= 0) close(f);
        if (!set) return "cannot set " + path + ": " + std::strerror(errno);
    }
    return "";
}

// Skipped without root or the peers, a failure in CI (which has both).
#define REQUIRE_PEERS()                                                                                  \
    do {                                                                                                 \
        std::string missing;                                                                             \
        if (geteuid() != 0) missing = "needs root (to capture and to make a network namespace)";       \
        for (const char* p : {"tcpdump", "tcpreplay", "tcprewrite"})                                     \
            if (missing.empty() && !on_path(p)) missing = std::string("needs ") + p + " (scripts/install_deps.sh rtp)"; \
        if (!missing.empty()) {                                                                          \
            if (brenvo_test::running_in_ci()) FAIL() << missing << " (a skip counts as a failure in CI)"; \
            GTEST_SKIP() << missing;                                                                     \
        }                                                                                                \
        const std::string no_namespace = private_loopback();                                            \
        ASSERT_EQ(no_namespace, "");                                                                     \
    } while (0)

class RtpPeers : public ::testing::Test {
protected:
    void SetUp() override {
        BRENVO_REQUIRE_SPEECH();
        REQUIRE_PEERS();
    }

    // tcpdump on loopback into capture while run() runs: UDP only, each
    // packet written as it comes.
    void capture(const std::string& file, const std::function<void()>& run) {
        BackgroundTool tcpdump("tcpdump", {"-i", "lo", "-n", "-U", "--immediate-mode", "-Z", "root", "-w", file, "udp"});
        ASSERT_TRUE(tcpdump.wait_for("listening on lo", kTimeoutMs)) << tcpdump.output();
        run();
        tcpdump.signal(SIGINT);
        const ToolRun done = tcpdump.finish(kTimeoutMs);
        ASSERT_EQ(done.exit_code, 0) << done.out;
    }

    TempDir dir_;
};

// The one stream that brenvo rtp extract finds in capture, with options.
std::vector<short> extracted(const std::string& capture, const std::string& dir, std::vector<std::string> options) {
    std::vector<std::string> args = {"rtp", "extract", "-q", capture, "-o", dir};
    args.insert(args.end(), options.begin(), options.end());
    const ToolRun run = run_tool(BRENVO_TOOL, args);
    EXPECT_EQ(run.exit_code, 0) << run.out;
    Audio audio;
    EXPECT_TRUE(read_audio(dir + "/stream-001.wav", audio)) << run.out;
    EXPECT_FALSE(file_exists(dir + "/stream-002.wav")) << "one stream only";
    return audio.samples;
}

void expect_same(const std::vector<short>& got, const std::vector<short>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); i++) ASSERT_EQ(got[i], want[i]) << what << ": sample " << i;
}

// One capture of our sender, three readings of it: extracted by timestamp
// (the frames sent, the dropped ones concealed), replayed into our receiver
// with its timing, and extracted through a jitter buffer like the
// receiver's, which must give the receiver's samples.
TEST_F(RtpPeers, TcpdumpsCaptureOfOurSenderReplayedByTcpreplayIntoOurReceiverIsTheStreamSent) {
    const SpeechClip clip = speech_clip(120);
    write_samples(dir_.path("speech.raw"), clip.pcm);
    const brenvo::audio::LossSettings loss{10, 0, 21};
    const std::vector<bool> dropped = dropped_packets(60, loss);
    ASSERT_LE(longest_drop_run(dropped) * 2, 20u) << "the seed makes a burst longer than 200 ms";
    std::size_t sent_packets = 0;
    for (const bool d : dropped) sent_packets += d ? 0 : 1;

    const std::string capture_file = dir_.path("call.pcap");
    capture(capture_file, [&] {
        const ToolRun sent = run_tool(BRENVO_TOOL, {"rtp", "send", "--loss", "10", "--seed", "21",
                                                    dir_.path("speech.raw"), "127.0.0.1:5004"});
        EXPECT_EQ(sent.exit_code, 0) << sent.out;
    });
    ASSERT_FALSE(HasFailure());
    // Loopback leaves UDP checksums to hardware that is not there: a
    // replayed packet needs its checksum made, or it is dropped.
    const std::string replay_file = dir_.path("replay.pcap");
    const ToolRun fixed = run_tool("tcprewrite", {"--fixcsum", "-i", capture_file, "-o", replay_file});
    ASSERT_EQ(fixed.exit_code, 0) << fixed.out;

    BackgroundTool receiver(BRENVO_TOOL, {"rtp", "receive", "--idle", "0.7", "--jitter-buffer", "200", "127.0.0.1:5004",
                                          dir_.path("replayed.wav")});
    ASSERT_EQ(listening_port(receiver, kTimeoutMs), 5004) << receiver.output();
    BackgroundTool replay("tcpreplay", {"-q", "-i", "lo", replay_file});
    const ToolRun replayed = replay.finish(kTimeoutMs);
    ASSERT_EQ(replayed.exit_code, 0) << replayed.out;
    const ToolRun received = receiver.finish(kTimeoutMs);
    ASSERT_EQ(received.exit_code, 0) << received.out;

    EXPECT_EQ(reported(received.out, "late"), 0) << received.out;
    EXPECT_EQ(reported(received.out, "played"), static_cast<long long>(2 * sent_packets)) << received.out;
    Audio got;
    ASSERT_TRUE(read_audio(dir_.path("replayed.wav"), got));
    expect_same(got.samples, expected_playout(clip.frames, 2, dropped, 200), "replayed into receive");
    expect_same(extracted(capture_file, dir_.path("by-timestamp"), {}), expected_playout(clip.frames, 2, dropped, 0),
                "extract");
    expect_same(extracted(capture_file, dir_.path("jitter-buffer"), {"--jitter-buffer", "200"}), got.samples,
                "extract --jitter-buffer 200 against receive");
}

}  // namespace
}  // namespace tool_test
