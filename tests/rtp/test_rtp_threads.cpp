// RTP streams on many threads: 32 packetizer and playout pairs on 8 threads,
// while another thread keeps making, probing and releasing handles. Each
// stream's decisions must be those it gives alone. Run under
// ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "brenvo_rtp.h"
#include "rtp_packets.h"

namespace {

constexpr int kThreads = 8;
constexpr int kStreams = 32;
constexpr int kFrames = 400;

// Stream i: frames of its own timestamps, packets of (i % 4 + 1) frames,
// every (i + 5)-th packet lost; the played frames' timestamps, in order,
// with lost frames as ~0u.
std::vector<std::uint32_t> run_stream(int i) {
    BrenvoRtpPacketizerConfig pc;
    Brenvo_rtp_packetizer_defaults(&pc);
    pc.ptime_ms = 10u * static_cast<unsigned>(i % 4 + 1);
    pc.given = BRENVO_RTP_GIVEN_SSRC | BRENVO_RTP_GIVEN_SEQUENCE | BRENVO_RTP_GIVEN_TIMESTAMP;
    pc.ssrc = static_cast<std::uint32_t>(i);
    pc.first_sequence = static_cast<std::uint16_t>(1000 * i);
    pc.first_timestamp = 0;
    BrenvoRtpPlayoutConfig oc;
    Brenvo_rtp_playout_defaults(&oc, BRENVO_RTP_BY_TIMESTAMP);
    unsigned long packetizer = 0, playout = 0;
    EXPECT_EQ(Brenvo_rtp_init_packetizer(&pc, &packetizer), BRENVO_RTP_OK);
    EXPECT_EQ(Brenvo_rtp_init_playout(&oc, &playout), BRENVO_RTP_OK);
    std::vector<std::uint32_t> played;
    auto drain = [&]() {
        BrenvoRtpDecision d;
        while (Brenvo_rtp_playout_pull(playout, 0, &d) == BRENVO_RTP_OK)
            played.push_back(d.kind == BRENVO_RTP_SPEECH ? brenvo_test::timestamp_of(d.frame) : ~0u);
    };
    unsigned char frame[BRENVO_FRAME_BYTES], packet[BRENVO_RTP_MAX_PACKET_BYTES];
    int packets = 0;
    for (int f = 0; f < kFrames; f++) {
        brenvo_test::frame_of(80u * static_cast<std::uint32_t>(f), frame);
        size_t size = 0;
        EXPECT_EQ(Brenvo_rtp_packetize(packetizer, BRENVO_RTP_SPEECH, frame, packet, sizeof packet, &size),
                  BRENVO_RTP_OK);
        if (size == 0 || ++packets % (i + 5) == 0) continue;
        Brenvo_rtp_playout_push(playout, packet, size, 10000 * f);
        drain();
    }
    EXPECT_EQ(Brenvo_rtp_playout_finish(playout), BRENVO_RTP_OK);
    drain();
    EXPECT_EQ(Brenvo_rtp_release_packetizer(packetizer), BRENVO_RTP_OK);
    EXPECT_EQ(Brenvo_rtp_release_playout(playout), BRENVO_RTP_OK);
    return played;
}

}  // namespace

TEST(Threads, RtpStreamsOnManyThreads) {
    std::vector<std::vector<std::uint32_t>> alone(kStreams), together(kStreams);
    for (int i = 0; i < kStreams; i++) alone[i] = run_stream(i);

    std::atomic<bool> done{false};
    std::thread churn([&]() {
        BrenvoRtpPlayoutConfig oc;
        Brenvo_rtp_playout_defaults(&oc, BRENVO_RTP_BY_ARRIVAL);
        BrenvoRtpDecision d;
        while (!done.load()) {
            unsigned long h = 0;
            EXPECT_EQ(Brenvo_rtp_init_playout(&oc, &h), BRENVO_RTP_OK);
            EXPECT_EQ(Brenvo_rtp_playout_pull(h, 0, &d), BRENVO_RTP_OK);
            EXPECT_EQ(Brenvo_rtp_release_playout(h), BRENVO_RTP_OK);
            EXPECT_EQ(Brenvo_rtp_playout_pull(h, 0, &d), BRENVO_RTP_ERR_HANDLE);
        }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&, t]() {
            for (int i = t; i < kStreams; i += kThreads) together[i] = run_stream(i);
        });
    }
    for (std::thread& th : threads) th.join();
    done = true;
    churn.join();
    for (int i = 0; i < kStreams; i++) {
        EXPECT_EQ(together[i], alone[i]) << "stream " << i;
        // Every frame time up to the last packet received (at most two short of the end).
        EXPECT_GE(alone[i].size() + 8, static_cast<std::size_t>(kFrames)) << "stream " << i;
    }
}
