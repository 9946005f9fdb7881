// Per-stream statistics on crafted packet sequences. Expected, received,
// lost and the jitter come from the RFC's own algorithms run here
// (rfc3550_reference.h) and, where a case is small, from counting by hand
// (the comments); the other counters are counted by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "brenvo_rtp.h"
#include "playout_run.h"
#include "rfc3550_reference.h"
#include "rtp_packets.h"

namespace {

using brenvo_test::Arrival;
using brenvo_test::Bytes;
using brenvo_test::PlayoutRun;
using brenvo_test::Rfc3550Source;
using brenvo_test::RtpPacket;

struct Expected {
    std::uint64_t expected = 0, received = 0;
    double jitter = 0, max_jitter = 0, mean_jitter = 0;
};

// The RFC's figures for the packets in arrival order: one source per SSRC
// in turn (of the payload type 18); another payload type of the current
// source counts for the sequence numbers only; not RTP version 2 and RTCP
// not at all.
Expected rfc_figures(const std::vector<Arrival>& arrivals) {
    Expected e;
    std::optional<Rfc3550Source> source;
    std::uint32_t ssrc = 0;
    double jitter_sum = 0;
    int jitter_updates = 0;
    auto fold = [&]() {
        e.expected += source->expected();
        e.received += source->total_received();
        e.max_jitter = std::max(e.max_jitter, source->max_jitter);
        jitter_sum += source->jitter_sum;
        jitter_updates += source->jitter_updates;
    };
    for (const Arrival& a : arrivals) {
        const Bytes& b = a.bytes;
        if (b.size() < 12 || (b[0] >> 6) != 2 || (b[1] >= 192 && b[1] <= 223)) continue;
        const int pt = b[1] & 0x7F;
        const std::uint16_t seq = static_cast<std::uint16_t>((b[2] << 8) | b[3]);
        const std::uint32_t ts = (std::uint32_t{b[4]} << 24) | (b[5] << 16) | (b[6] << 8) | b[7];
        const std::uint32_t id = (std::uint32_t{b[8]} << 24) | (b[9] << 16) | (b[10] << 8) | b[11];
        if (pt == 18 && (!source || id != ssrc)) {
            if (source) fold();
            source.emplace(seq);
            ssrc = id;
        }
        if (!source || id != ssrc) continue;
        if (source->update_seq(seq) && pt == 18) source->jitter_update(static_cast<double>(a.arrival_us) / 125.0, ts);
    }
    if (source) {
        fold();
        e.jitter = source->jitter;
    }
    e.mean_jitter = jitter_updates ? jitter_sum / jitter_updates : 0;
    return e;
}

void expect_rfc_figures(const std::vector<Arrival>& arrivals, const BrenvoRtpStats& s) {
    const Expected e = rfc_figures(arrivals);
    EXPECT_EQ(s.expected, e.expected);
    EXPECT_EQ(s.received, e.received);
    EXPECT_EQ(s.lost, static_cast<std::int64_t>(e.expected) - static_cast<std::int64_t>(e.received));
    EXPECT_NEAR(s.jitter, e.jitter, 1e-9 * (1 + e.jitter));
    EXPECT_NEAR(s.max_jitter, e.max_jitter, 1e-9 * (1 + e.max_jitter));
    EXPECT_NEAR(s.mean_jitter, e.mean_jitter, 1e-9 * (1 + e.mean_jitter));
}

RtpPacket packet(std::uint16_t seq, std::uint32_t ts, int frames = 2) {
    RtpPacket p;
    p.sequence = seq;
    p.timestamp = ts;
    p.speech_frames = frames;
    return p;
}

// Packets seq0, seq0 + 1, ... of two frames, 20 ms apart, with the
// arrival times' variation (in microseconds) taken from a fixed pattern.
std::vector<Arrival> stream_of(std::uint16_t seq0, int count, std::uint32_t ssrc = 0x11223344,
                               std::int64_t t0 = 1000000) {
    std::vector<Arrival> out;
    for (int i = 0; i < count; i++) {
        RtpPacket p = packet(static_cast<std::uint16_t>(seq0 + i), 8000 + 160u * i);
        p.ssrc = ssrc;
        out.push_back({p.bytes(), t0 + 20000 * i + (i * 7919 % 13) * 625});
    }
    return out;
}

const BrenvoRtpPlayoutConfig kByTimestamp = brenvo_test::playout_config(BRENVO_RTP_BY_TIMESTAMP);
const BrenvoRtpPlayoutConfig kByArrival = brenvo_test::playout_config(BRENVO_RTP_BY_ARRIVAL);

}  // namespace

// Sequence numbers 100-119: 105 lost, 111 before 110, 115 twice in a row,
// 103 again after 108. By hand: 100 is the probation packet, so base 101,
// highest 119: expected 19; received 18 + the 2 duplicates = 20; lost -1.
TEST(RtpStats, ReorderingDuplicatesAndLoss) {
    std::vector<Arrival> a = stream_of(100, 20);
    std::vector<Arrival> sent;
    for (int i = 0; i < 20; i++) {
        if (i == 5) continue;
        if (i == 10) {
            sent.push_back(a[11]);
            sent.push_back(a[10]);
            i++;
            continue;
        }
        sent.push_back(a[static_cast<std::size_t>(i)]);
        if (i == 15) sent.push_back({a[15].bytes, a[15].arrival_us + 300});
        if (i == 8) sent.push_back({a[3].bytes, a[8].arrival_us + 300});
    }
    for (const BrenvoRtpPlayoutConfig& config : {kByTimestamp, kByArrival}) {
        const PlayoutRun run = brenvo_test::run_playout(sent, config);
        SCOPED_TRACE(run.kinds());
        expect_rfc_figures(sent, run.stats);
        EXPECT_EQ(run.stats.expected, 19u);
        EXPECT_EQ(run.stats.received, 20u);
        EXPECT_EQ(run.stats.lost, -1);
        EXPECT_EQ(run.stats.packets, 21u);
        EXPECT_EQ(run.stats.duplicates, 2u);
        EXPECT_EQ(run.stats.reordered, 1u);
        EXPECT_EQ(run.stats.speech_frames, 2u * 19);
        EXPECT_EQ(run.stats.frames_per_packet, 2);
        EXPECT_EQ(run.stats.talkspurts, 1u);
        EXPECT_EQ(run.stats.late, 0u);
        // Every frame time once: 105's two frames concealed, the rest played.
        EXPECT_EQ(run.stats.played_speech, 38u);
        EXPECT_EQ(run.stats.played_lost, 2u);
        EXPECT_EQ(std::count(run.push_statuses.begin(), run.push_statuses.end(), BRENVO_RTP_DUPLICATE), 2);
    }
}

// 65530 ... 65535, 0 ... 9 without 2. By hand: base 65531, extended highest
// 65536 + 9: expected 15, received 14, lost 1.
TEST(RtpStats, SequenceWrapCountsACycle) {
    std::vector<Arrival> a = stream_of(65530, 16);
    a.erase(a.begin() + 8);
    const PlayoutRun run = brenvo_test::run_playout(a, kByTimestamp);
    expect_rfc_figures(a, run.stats);
    EXPECT_EQ(run.stats.extended_max_sequence, 65536u + 9);
    EXPECT_EQ(run.stats.expected, 15u);
    EXPECT_EQ(run.stats.lost, 1);
    EXPECT_EQ(run.kinds(), std::string(16, 's') + "ll" + std::string(14, 's'));
}

// A new SSRC, then a sequence restart within it. By hand: source A 1000-1009
// (base 1001: 9 expected, 9 received); source B 50000-50009 (9 and 9), then
// 20000 held back as a jump, 20001 confirms it and the numbering restarts
// there: 20001-20005, 5 and 5. Totals 23 and 23.
TEST(RtpStats, SsrcChangeAndSequenceRestart) {
    std::vector<Arrival> a = stream_of(1000, 10, 0xAAAA);
    for (const Arrival& b : stream_of(50000, 10, 0xBBBB, 1200000)) a.push_back(b);
    std::vector<Arrival> restart = stream_of(20000, 6, 0xBBBB, 1400000);
    for (const Arrival& b : restart) a.push_back(b);
    for (const BrenvoRtpPlayoutConfig& config : {kByTimestamp, kByArrival}) {
        const PlayoutRun run = brenvo_test::run_playout(a, config);
        expect_rfc_figures(a, run.stats);
        EXPECT_EQ(run.stats.expected, 23u);
        EXPECT_EQ(run.stats.received, 23u);
        EXPECT_EQ(run.stats.ssrc, 0xBBBBu);
        EXPECT_EQ(run.stats.ssrc_changes, 1u);
        EXPECT_EQ(run.stats.sequence_jumps, 1u);
        EXPECT_EQ(run.push_statuses[20], BRENVO_RTP_SEQUENCE_JUMP);
        EXPECT_EQ(run.stats.talkspurts, 3u);  // each source, and the restart
    }
}

// CSRCs, header extensions and padding change where the payload is, not the
// figures or what is played.
TEST(RtpStats, PaddingExtensionsAndCsrcsChangeNothing) {
    const std::vector<Arrival> plain = stream_of(7, 30);
    std::vector<Arrival> decorated;
    for (int i = 0; i < 30; i++) {
        RtpPacket p = packet(static_cast<std::uint16_t>(7 + i), 8000 + 160u * i);
        if (i % 2) p.csrc = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        if (i % 3) {
            p.extension = true;
            p.extension_words = std::vector<std::uint32_t>(static_cast<std::size_t>(i % 4), 0xFFFFFFFF);
        }
        if (i % 5) p.padding = 1 + i % 17;
        decorated.push_back({p.bytes(), plain[static_cast<std::size_t>(i)].arrival_us});
    }
    for (const BrenvoRtpPlayoutConfig& config : {kByTimestamp, kByArrival}) {
        const PlayoutRun a = brenvo_test::run_playout(plain, config);
        const PlayoutRun b = brenvo_test::run_playout(decorated, config);
        expect_rfc_figures(decorated, b.stats);
        EXPECT_EQ(a.kinds(), b.kinds());
        ASSERT_EQ(a.decisions.size(), b.decisions.size());
        for (std::size_t i = 0; i < a.decisions.size(); i++)
            EXPECT_EQ(Bytes(a.decisions[i].frame, a.decisions[i].frame + 10),
                      Bytes(b.decisions[i].frame, b.decisions[i].frame + 10));
        EXPECT_EQ(b.stats.malformed, 0u);
        EXPECT_EQ(b.stats.lost, 0);
    }
}

// A talkspurt ending in a SID frame, a second of nothing (DTX), the next
// talkspurt with the next sequence number. Not loss: by timestamp the gap is
// exactly its frame times of silence, the first one fading.
TEST(RtpStats, SidFramesAndDtxGapsAreNotLoss) {
    for (bool marker : {true, false}) {
        SCOPED_TRACE(marker ? "M=1" : "M=0");
        std::vector<Arrival> a = stream_of(1, 4);
        RtpPacket sid = packet(5, 8000 + 160 * 4, 1);
        sid.sid = true;                                                        // frames 8 and 9 (SID)
        a.push_back({sid.bytes(), 1000000 + 80000});
        RtpPacket resume = packet(6, 8000 + 160 * 4 + 160 + 8000, 2);          // a second later
        resume.marker = marker;
        a.push_back({resume.bytes(), 1000000 + 100000 + 1000000});
        RtpPacket last = packet(7, resume.timestamp + 160, 2);
        a.push_back({last.bytes(), 1000000 + 120000 + 1000000});

        const PlayoutRun ts = brenvo_test::run_playout(a, kByTimestamp);
        expect_rfc_figures(a, ts.stats);
        EXPECT_EQ(ts.stats.lost, 0);
        EXPECT_EQ(ts.stats.sid_frames, 1u);
        EXPECT_EQ(ts.stats.talkspurts, 2u);
        EXPECT_EQ(ts.stats.played_lost, 0u);
        EXPECT_EQ(ts.kinds(), std::string(9, 's') + "f" + std::string(100, '.') + "ssss");
        EXPECT_EQ(ts.decisions[9].sid, 1);
        EXPECT_EQ(ts.decisions[9].frame[0], 0x3C);

        const PlayoutRun ar = brenvo_test::run_playout(a, kByArrival);
        EXPECT_EQ(ar.stats.played_lost, 0u);
        EXPECT_EQ(ar.stats.played_speech, 13u);
    }
}

// The SID packet lost, the next talkspurt with M=1: the sequence gap is a
// lost packet, but the gap in time plays as silence, not concealment. By
// arrival the buffer cannot know until the packet comes: it conceals for
// max_conceal (200 ms), then plays silence.
TEST(RtpStats, LostSidBeforeAMarkedTalkspurtPlaysSilence) {
    std::vector<Arrival> a = stream_of(1, 4);
    RtpPacket resume = packet(6, 8000 + 160 * 4 + 160 + 8000, 2);
    resume.marker = true;
    a.push_back({resume.bytes(), 2100000});
    for (const BrenvoRtpPlayoutConfig& config : {kByTimestamp, kByArrival}) {
        const PlayoutRun run = brenvo_test::run_playout(a, config);
        expect_rfc_figures(a, run.stats);
        EXPECT_EQ(run.stats.lost, 1);
        EXPECT_EQ(run.stats.played_lost, config.mode == BRENVO_RTP_BY_TIMESTAMP ? 0u : 20u);
        EXPECT_EQ(run.stats.played_speech, 10u);
    }
}

// Telephone events (another payload type) take sequence numbers of the same
// source: no loss. RTCP and malformed packets are counted apart.
TEST(RtpStats, OtherPayloadTypesShareTheSequence) {
    std::vector<Arrival> a = stream_of(1, 5);
    for (int i = 0; i < 3; i++) {
        RtpPacket event = packet(static_cast<std::uint16_t>(6 + i), 8000 + 160 * 5, 0);
        event.payload_type = 101;
        Bytes b = event.bytes();
        b.insert(b.end(), {1, 0x8A, 0, 160});
        a.push_back({b, 1100000 + 20000 * i});
    }
    Bytes rtcp = packet(0, 0).bytes();
    rtcp[1] = 200;
    a.push_back({rtcp, 1160000});
    Bytes broken = packet(9, 8000 + 160 * 8).bytes();
    broken[0] = 0x00;  // version 0
    a.push_back({broken, 1165000});
    for (const Arrival& b : stream_of(9, 4, 0x11223344, 1170000)) a.push_back(b);
    // The last four are the sequence's 9-12, at timestamps of 8 onwards.
    for (int i = 0; i < 4; i++) {
        RtpPacket p = packet(static_cast<std::uint16_t>(9 + i), 8000 + 160u * (8 + i));
        a[a.size() - 4 + static_cast<std::size_t>(i)].bytes = p.bytes();
    }
    const PlayoutRun run = brenvo_test::run_playout(a, kByTimestamp);
    expect_rfc_figures(a, run.stats);
    EXPECT_EQ(run.stats.lost, 0);
    EXPECT_EQ(run.stats.other_payload_type, 3u);
    EXPECT_EQ(run.stats.rtcp, 1u);
    EXPECT_EQ(run.stats.malformed, 1u);
    EXPECT_EQ(run.stats.packets, 9u);
}

// By arrival with a fixed 40 ms delay: a talkspurt's frame k plays 40 ms +
// 10 k ms after its first packet arrived, so a packet delayed by more than
// 40 ms is late. Packet 5 (frames 10, 11) comes 100 ms late: two frames
// concealed, one late packet, and it is still received (not lost).
TEST(RtpStats, LatePacketsPlayAsLost) {
    std::vector<Arrival> a;
    for (int i = 0; i < 12; i++) {
        RtpPacket p = packet(static_cast<std::uint16_t>(i), 160u * i);
        p.marker = i == 0;
        a.push_back({p.bytes(), 20000 * i + (i == 5 ? 100000 : i == 7 ? 40000 : 0)});  // packet 7: just in time
    }
    std::stable_sort(a.begin(), a.end(), [](const Arrival& x, const Arrival& y) { return x.arrival_us < y.arrival_us; });
    BrenvoRtpPlayoutConfig config = kByArrival;
    config.delay_ms = 40;
    const PlayoutRun run = brenvo_test::run_playout(a, config);
    expect_rfc_figures(a, run.stats);
    EXPECT_EQ(run.stats.late, 1u);
    EXPECT_EQ(run.stats.lost, 0);
    EXPECT_EQ(run.stats.reordered, 2u);  // 5, and 7 (after 8)
    EXPECT_EQ(run.kinds(), "...." + std::string(10, 's') + "ll" + std::string(12, 's'));
    EXPECT_EQ(run.decision_times_us[4], 40000);
    EXPECT_EQ(std::count(run.push_statuses.begin(), run.push_statuses.end(), BRENVO_RTP_LATE), 1);
}

// Jitter, its maximum and mean over a long stream with arrival times
// scattered over 0-60 ms (so also reordered), against A.8 run here.
TEST(RtpStats, JitterFollowsTheRfcFormula) {
    std::vector<Arrival> a;
    std::uint32_t lcg = 12345;
    for (int i = 0; i < 400; i++) {
        lcg = lcg * 1103515245 + 12345;
        RtpPacket p = packet(static_cast<std::uint16_t>(60000 + i), 4294960000u + 160u * i);  // timestamps wrap too
        a.push_back({p.bytes(), 5000000 + 20000 * i + (lcg >> 16) % 60000});
    }
    std::stable_sort(a.begin(), a.end(), [](const Arrival& x, const Arrival& y) { return x.arrival_us < y.arrival_us; });
    const PlayoutRun run = brenvo_test::run_playout(a, kByTimestamp);
    expect_rfc_figures(a, run.stats);
    EXPECT_GT(run.stats.jitter, 20.0);  // about 60 ms / 3 in timestamp units
    EXPECT_GT(run.stats.reordered, 10u);
    EXPECT_EQ(run.stats.lost, 0);
}
