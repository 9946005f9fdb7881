// The playout buffer's decisions: when a talkspurt starts playing by arrival,
// fixed and adaptive delay, reordering, timestamp jumps and outages, SSRC
// changes, the reordering window by timestamp, and a full buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "brenvo_rtp.h"
#include "playout_run.h"
#include "rtp_packets.h"

namespace {

using brenvo_test::Arrival;
using brenvo_test::PlayoutRun;
using brenvo_test::RtpPacket;

Arrival arrival(std::uint16_t seq, std::uint32_t ts, std::int64_t at_us, bool marker = false, int frames = 2,
                bool sid = false, std::uint32_t ssrc = 0x11223344) {
    RtpPacket p;
    p.sequence = seq;
    p.timestamp = ts;
    p.marker = marker;
    p.speech_frames = frames;
    p.sid = sid;
    p.ssrc = ssrc;
    return {p.bytes(), at_us};
}

BrenvoRtpPlayoutConfig by_arrival(unsigned delay_ms) {
    BrenvoRtpPlayoutConfig c = brenvo_test::playout_config(BRENVO_RTP_BY_ARRIVAL);
    c.delay_ms = delay_ms;
    return c;
}

// Each speech decision's frame is the one sent for its frame time.
void expect_frames_match(const PlayoutRun& run) {
    for (const BrenvoRtpDecision& d : run.decisions) {
        if (d.kind == BRENVO_RTP_SPEECH) {
            EXPECT_EQ(brenvo_test::timestamp_of(d.frame), d.timestamp);
        }
    }
}

}  // namespace

// A talkspurt plays its first frame at the first pull at or after arrival
// + delay, then one frame per pull; packets reordered within the delay play
// in their place.
TEST(Playout, FixedDelayAndReorderingWithinIt) {
    std::vector<Arrival> a = brenvo_test::steady(10, 2, 500, 16000, 3000000);
    std::swap(a[3], a[4]);  // 4 arrives 20 ms before its time... and 3 20 ms late
    a[3].arrival_us = a[4].arrival_us - 1;
    const PlayoutRun run = brenvo_test::run_playout(a, by_arrival(60));
    EXPECT_EQ(run.kinds(), "......" + std::string(20, 's'));
    EXPECT_EQ(run.decision_times_us[6], 3060000);
    EXPECT_EQ(run.decisions[6].timestamp, 16000u);
    expect_frames_match(run);
    EXPECT_EQ(run.stats.reordered, 1u);
    EXPECT_EQ(run.stats.delay_ms, 60u);
}

// Adaptive: the first talkspurt plays at delay_ms; a jitter spike in the
// middle of it makes late packets but does not move the delay; the next
// talkspurt starts with the delay that the spike needed: longest transit in
// the window (80 ms above the others) minus its first packet's (0).
TEST(Playout, AdaptiveDelayMovesOnlyAtTalkspurtStarts) {
    BrenvoRtpPlayoutConfig c = by_arrival(40);
    c.adaptive = 1;
    c.min_delay_ms = 20;
    c.max_delay_ms = 300;
    std::vector<Arrival> a;
    for (int i = 0; i < 20; i++)  // frames 0-39; packets 8 and 9 come 80 ms late
        a.push_back(arrival(static_cast<std::uint16_t>(i), 160u * i, 20000 * i + (i == 8 || i == 9 ? 80000 : 0), i == 0,
                            2, i == 19));
    std::stable_sort(a.begin(), a.end(), [](const Arrival& x, const Arrival& y) { return x.arrival_us < y.arrival_us; });
    // After the SID (frame 39), 1 s of DTX; then a talkspurt whose second
    // packet is 80 ms late again.
    for (int i = 0; i < 5; i++)
        a.push_back(arrival(static_cast<std::uint16_t>(20 + i), 160u * 20 + 8000 + 160u * i,
                            400000 + 1000000 + 20000 * i + (i == 1 ? 80000 : 0), i == 0));
    std::stable_sort(a.begin(), a.end(), [](const Arrival& x, const Arrival& y) { return x.arrival_us < y.arrival_us; });

    const PlayoutRun run = brenvo_test::run_playout(a, c);
    // 40 ms, then frames 0-15, 16-19 lost (packets 8, 9 late), 20-39, the SID.
    EXPECT_EQ(run.kinds().substr(0, 4 + 41), "...." + std::string(16, 's') + "llll" + std::string(20, 's') + "f");
    EXPECT_EQ(run.stats.late, 2u);
    EXPECT_EQ(run.stats.delay_ms, 80u);
    // The second talkspurt: its first frame 80 ms after its arrival, nothing late.
    std::size_t first = 0;
    for (std::size_t i = 45; i < run.decisions.size(); i++) {
        if (run.decisions[i].kind == BRENVO_RTP_SPEECH) {
            first = i;
            break;
        }
    }
    ASSERT_NE(first, 0u);
    EXPECT_EQ(run.decision_times_us[first], 1400000 + 80000);
    EXPECT_EQ(run.kinds().substr(first), std::string(10, 's'));
    expect_frames_match(run);
}

// A timestamp jump of an hour (a sender's clock reset) with the sequence
// going on, after 2 s without packets: by timestamp, silence for the time
// that really passed (by the arrivals), never an hour of concealment; by
// arrival, the 2 s are an outage (concealed for max_conceal, then silence),
// and the jump a new talkspurt. A jump back by an hour likewise.
TEST(Playout, AbsurdTimestampJumpsPlayAsSilence) {
    for (std::int64_t jump : {std::int64_t{8000} * 3600, -std::int64_t{8000} * 3600}) {
        SCOPED_TRACE(jump);
        std::vector<Arrival> a = brenvo_test::steady(5, 2, 1, 100000000, 0);
        const std::uint32_t ts = static_cast<std::uint32_t>(100000000 + 800 + jump);
        for (int i = 0; i < 5; i++)
            a.push_back(arrival(static_cast<std::uint16_t>(6 + i), ts + 160u * i, 2100000 + 20000 * i));
        const PlayoutRun by_ts = brenvo_test::run_playout(a, brenvo_test::playout_config(BRENVO_RTP_BY_TIMESTAMP));
        EXPECT_EQ(by_ts.kinds(), std::string(10, 's') + "f" + std::string(199, '.') + std::string(10, 's'));
        expect_frames_match(by_ts);
        EXPECT_EQ(by_ts.stats.lost, 0);

        const PlayoutRun live = brenvo_test::run_playout(a, by_arrival(60));
        EXPECT_EQ(live.stats.played_lost, 20u);
        EXPECT_EQ(live.stats.played_speech, 20u);
        expect_frames_match(live);
    }
}

// An outage of a second in the middle of a talkspurt (50 packets lost, no
// marker after it): by arrival 200 ms concealed, then silence, then the
// stream again; by timestamp the whole second is concealed (under max_gap).
TEST(Playout, OutagesAreConcealedUpToALimit) {
    std::vector<Arrival> a = brenvo_test::steady(60, 2, 1, 0, 0);
    a.erase(a.begin() + 5, a.begin() + 55);
    const PlayoutRun live = brenvo_test::run_playout(a, by_arrival(60));
    EXPECT_EQ(live.stats.played_lost, 20u);
    EXPECT_EQ(live.stats.played_speech, 20u);
    EXPECT_EQ(live.kinds().substr(6, 31), std::string(10, 's') + std::string(20, 'l') + "f");
    expect_frames_match(live);
    const PlayoutRun by_ts = brenvo_test::run_playout(a, brenvo_test::playout_config(BRENVO_RTP_BY_TIMESTAMP));
    EXPECT_EQ(by_ts.kinds(), std::string(10, 's') + std::string(100, 'l') + std::string(10, 's'));
}

// A new SSRC (a media server switching sources) with timestamps of its own:
// a new timeline, by timestamp after silence as long as the arrival gap. By
// arrival, the old source's frames end at 150 ms and the new one's first
// packet comes at 300 ms: 14 frames concealed, silence, then it plays.
TEST(Playout, SsrcChangeStartsANewTimeline) {
    std::vector<Arrival> a = brenvo_test::steady(5, 2, 1, 5000, 0, 0xAAAA);
    for (const Arrival& b : brenvo_test::steady(5, 2, 40000, 777777, 300000, 0xBBBB)) a.push_back(b);
    const PlayoutRun by_ts = brenvo_test::run_playout(a, brenvo_test::playout_config(BRENVO_RTP_BY_TIMESTAMP));
    EXPECT_EQ(by_ts.kinds(), std::string(10, 's') + "f" + std::string(19, '.') + std::string(10, 's'));
    EXPECT_EQ(by_ts.stats.ssrc_changes, 1u);
    expect_frames_match(by_ts);
    const PlayoutRun live = brenvo_test::run_playout(a, by_arrival(60));
    EXPECT_EQ(live.kinds(), "......" + std::string(10, 's') + std::string(14, 'l') + "f....." + std::string(10, 's'));
    expect_frames_match(live);
}

// By timestamp: the first frame, and an empty frame time, are decided once
// the newest frame is `delay` ahead; a packet that comes after that is late;
// before the first decision an earlier packet moves the start back.
TEST(Playout, ReorderingWindowByTimestamp) {
    BrenvoRtpPlayoutConfig c = brenvo_test::playout_config(BRENVO_RTP_BY_TIMESTAMP);
    c.delay_ms = 100;
    unsigned long h = 0;
    ASSERT_EQ(Brenvo_rtp_init_playout(&c, &h), BRENVO_RTP_OK);
    BrenvoRtpDecision d;
    EXPECT_EQ(Brenvo_rtp_playout_pull(h, 0, &d), BRENVO_RTP_NOT_READY);
    auto push = [&](std::uint16_t seq) {
        const Arrival x = arrival(seq, 160u * seq, 0);
        return Brenvo_rtp_playout_push(h, x.bytes.data(), x.bytes.size(), 0);
    };
    EXPECT_EQ(push(1), BRENVO_RTP_OK);
    EXPECT_EQ(Brenvo_rtp_playout_pull(h, 0, &d), BRENVO_RTP_NOT_READY);  // frame 2 first? wait 100 ms
    EXPECT_EQ(push(0), BRENVO_RTP_OK);  // before anything was decided: the start moves back
    EXPECT_EQ(push(3), BRENVO_RTP_OK);  // 2 is missing
    EXPECT_EQ(Brenvo_rtp_playout_pull(h, 0, &d), BRENVO_RTP_NOT_READY);  // newest frame 7: 7 ahead of 0
    for (std::uint16_t s = 4; s <= 6; s++) EXPECT_EQ(push(s), BRENVO_RTP_OK);
    for (int f = 0; f < 4; f++) {
        ASSERT_EQ(Brenvo_rtp_playout_pull(h, 0, &d), BRENVO_RTP_OK);
        EXPECT_EQ(d.timestamp, 80u * f);
    }
    EXPECT_EQ(Brenvo_rtp_playout_pull(h, 0, &d), BRENVO_RTP_NOT_READY);  // newest frame 13: 9 ahead of 4
    EXPECT_EQ(push(7), BRENVO_RTP_OK);                                    // newest 15: 11 ahead
    ASSERT_EQ(Brenvo_rtp_playout_pull(h, 0, &d), BRENVO_RTP_OK);
    EXPECT_EQ(d.kind, BRENVO_RTP_LOST);
    EXPECT_EQ(push(2), BRENVO_RTP_LATE);  // frame 5 still in time, frame 4 not
    ASSERT_EQ(Brenvo_rtp_playout_pull(h, 0, &d), BRENVO_RTP_OK);
    EXPECT_EQ(d.kind, BRENVO_RTP_SPEECH);
    EXPECT_EQ(d.timestamp, 400u);
    EXPECT_EQ(Brenvo_rtp_playout_push(h, nullptr, 0, 0), BRENVO_RTP_SHORT_HEADER);
    EXPECT_EQ(Brenvo_rtp_playout_finish(h), BRENVO_RTP_OK);
    EXPECT_EQ(push(9), BRENVO_RTP_ERR_FINISHED);
    int left = 0;
    while (Brenvo_rtp_playout_pull(h, 0, &d) == BRENVO_RTP_OK) left++;
    EXPECT_EQ(left, 10);  // frames 6-15
    EXPECT_EQ(Brenvo_rtp_playout_pull(h, 0, &d), BRENVO_RTP_END);
    BrenvoRtpStats s;
    ASSERT_EQ(Brenvo_rtp_playout_stats(h, &s), BRENVO_RTP_OK);
    EXPECT_EQ(s.late, 1u);
    EXPECT_EQ(s.malformed, 1u);
    EXPECT_EQ(s.played_speech, 15u);
    EXPECT_EQ(s.played_lost, 1u);
    EXPECT_EQ(Brenvo_rtp_release_playout(h), BRENVO_RTP_OK);
}

// Packets that nobody pulls fill the buffer; the frames beyond it are
// dropped and counted, nothing grows.
TEST(Playout, AFullBufferDropsAndCounts) {
    const BrenvoRtpPlayoutConfig c = brenvo_test::playout_config(BRENVO_RTP_BY_TIMESTAMP);
    unsigned long h = 0;
    ASSERT_EQ(Brenvo_rtp_init_playout(&c, &h), BRENVO_RTP_OK);
    int overflow = 0;
    for (int i = 0; i < 2000; i++) {
        const Arrival x = arrival(static_cast<std::uint16_t>(i), 160u * i, 20000 * i);
        const int status = Brenvo_rtp_playout_push(h, x.bytes.data(), x.bytes.size(), x.arrival_us);
        EXPECT_TRUE(status == BRENVO_RTP_OK || status == BRENVO_RTP_OVERFLOW) << status;
        overflow += status == BRENVO_RTP_OVERFLOW;
    }
    EXPECT_GT(overflow, 1000);
    BrenvoRtpStats s;
    ASSERT_EQ(Brenvo_rtp_playout_stats(h, &s), BRENVO_RTP_OK);
    EXPECT_EQ(s.overflow, static_cast<std::uint64_t>(overflow));
    EXPECT_EQ(Brenvo_rtp_release_playout(h), BRENVO_RTP_OK);
}

TEST(Playout, SettingsOutOfRangeAreRefused) {
    const BrenvoRtpPlayoutConfig good = brenvo_test::playout_config(BRENVO_RTP_BY_ARRIVAL);
    auto refused = [&](auto change) {
        BrenvoRtpPlayoutConfig c = good;
        change(c);
        unsigned long h = 5;
        const int status = Brenvo_rtp_init_playout(&c, &h);
        return status == BRENVO_RTP_ERR_CONFIG && h == 0;
    };
    EXPECT_TRUE(refused([](BrenvoRtpPlayoutConfig& c) { c.mode = 0; }));
    EXPECT_TRUE(refused([](BrenvoRtpPlayoutConfig& c) { c.payload_type = 128; }));
    EXPECT_TRUE(refused([](BrenvoRtpPlayoutConfig& c) { c.delay_ms = 5001; }));
    EXPECT_TRUE(refused([](BrenvoRtpPlayoutConfig& c) { c.max_gap_ms = 99; }));
    EXPECT_TRUE(refused([](BrenvoRtpPlayoutConfig& c) { c.max_conceal_ms = 600001; }));
    EXPECT_TRUE(refused([](BrenvoRtpPlayoutConfig& c) { c.adaptive = 1; c.min_delay_ms = 70; }));
    EXPECT_TRUE(refused([](BrenvoRtpPlayoutConfig& c) { c.adaptive = 1; c.max_delay_ms = 5001; }));
    EXPECT_FALSE(refused([](BrenvoRtpPlayoutConfig& c) { c.adaptive = 1; }));
}

// Ten seconds of DTX after a SID frame (longer than max_gap, but the arrival
// times agree with the timestamps): not a new timeline but silence of its
// exact length by timestamp; by arrival the adaptive delay keeps what it
// learnt (the transit window is not thrown away).
TEST(Playout, LongDtxSilenceKeepsTheTimeline) {
    std::vector<Arrival> a;
    for (int i = 0; i < 5; i++)
        a.push_back(arrival(static_cast<std::uint16_t>(i), 160u * i, 20000 * i + (i == 2 ? 50000 : 0), i == 0, 2, i == 4));
    std::stable_sort(a.begin(), a.end(), [](const Arrival& x, const Arrival& y) { return x.arrival_us < y.arrival_us; });
    for (int i = 0; i < 3; i++)  // frame 10 was the SID; speech again at frame 1011
        a.push_back(arrival(static_cast<std::uint16_t>(5 + i), 80u * 1011 + 160u * i, 10110000 + 20000 * i, i == 0));
    const PlayoutRun by_ts = brenvo_test::run_playout(a, brenvo_test::playout_config(BRENVO_RTP_BY_TIMESTAMP));
    EXPECT_EQ(by_ts.kinds(), std::string(10, 's') + "f" + std::string(1000, '.') + std::string(6, 's'));
    expect_frames_match(by_ts);

    BrenvoRtpPlayoutConfig c = by_arrival(30);
    c.adaptive = 1;
    const PlayoutRun live = brenvo_test::run_playout(a, c);
    EXPECT_EQ(live.stats.delay_ms, 50u);  // packet 2's 50 ms, still in the window
    EXPECT_EQ(live.stats.late, 1u);           // in the first talkspurt, at 30 ms
    EXPECT_EQ(live.stats.played_speech, 14u);
}

// Arrival times and clocks at the ends of the int64 range, in both modes:
// decisions as ever, and nothing overflows (the sanitizer builds watch).
TEST(Playout, ExtremeTimesAreSafe) {
    for (int mode : {BRENVO_RTP_BY_ARRIVAL, BRENVO_RTP_BY_TIMESTAMP}) {
        BrenvoRtpPlayoutConfig c = brenvo_test::playout_config(mode);
        c.adaptive = mode == BRENVO_RTP_BY_ARRIVAL;
        unsigned long h = 0;
        ASSERT_EQ(Brenvo_rtp_init_playout(&c, &h), BRENVO_RTP_OK);
        const std::int64_t times[] = {INT64_MAX, INT64_MIN, 0, INT64_MAX, INT64_MAX - 1, INT64_MIN + 1};
        BrenvoRtpDecision d;
        int k = 0;
        for (std::int64_t t : times) {
            const Arrival x = arrival(static_cast<std::uint16_t>(k), 160u * static_cast<std::uint32_t>(k), t, k == 0);
            k++;
            const int status = Brenvo_rtp_playout_push(h, x.bytes.data(), x.bytes.size(), t);
            EXPECT_TRUE(status == BRENVO_RTP_OK || status == BRENVO_RTP_LATE) << status;
            for (std::int64_t now : {INT64_MIN, t, INT64_MAX}) {
                const int pulled = Brenvo_rtp_playout_pull(h, now, &d);
                EXPECT_TRUE(pulled == BRENVO_RTP_OK || pulled == BRENVO_RTP_NOT_READY) << pulled;
            }
        }
        BrenvoRtpStats s;
        ASSERT_EQ(Brenvo_rtp_playout_stats(h, &s), BRENVO_RTP_OK);
        EXPECT_EQ(s.packets, 6u);
        EXPECT_EQ(Brenvo_rtp_release_playout(h), BRENVO_RTP_OK);
    }
}
