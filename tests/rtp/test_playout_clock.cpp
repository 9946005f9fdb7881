// The playout clock against run_playout (playout_run.h), the tests' own
// statement of the 10 ms clock: the same decisions at the same ticks, with
// the clock starting at the stream's first packet and never stepping back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "playout_clock.h"
#include "playout_run.h"
#include "rtp_packets.h"

namespace {

using brenvo_test::Arrival;
using brenvo_test::PlayoutRun;

// Replays the arrivals through the clock and records what it does in the same PlayoutRun shape
// that run_playout gives, so expect_same_playout can compare the two. The clock hands each
// decision to the callback with its tick. If started is given, it gets one entry per arrival, read
// after that push, so entry i tells whether packet i had set the clock going.
PlayoutRun run_clock(const std::vector<Arrival>& arrivals, const BrenvoRtpPlayoutConfig& config,
                     std::vector<bool>* started = nullptr) {
    PlayoutRun run;
    brenvo::rtp::PlayoutClock clock(config);
    auto play = [&run](const brenvo::rtp::Decision& decision, std::int64_t tick_us) {
        run.decisions.push_back(decision);
        run.decision_times_us.push_back(tick_us);
    };
    for (const Arrival& a : arrivals) {
        run.push_statuses.push_back(
            clock.push(brenvo::View<const unsigned char>(a.bytes.data(), a.bytes.size()), a.arrival_us, play));
        if (started) started->push_back(clock.started());
    }
    // finish plays what is still buffered through the same callback, so the statistics are read
    // only after it; taken earlier they would miss the last decisions.
    clock.finish(play);
    run.stats = clock.stats();
    return run;
}

// Takes the decisions, their ticks and the figures that depend on them. Push statuses are left to
// the caller, because a run with extra packets ahead of the stream has a longer status list than
// its reference.
void expect_same_playout(const PlayoutRun& clock, const PlayoutRun& reference) {
    EXPECT_EQ(clock.kinds(), reference.kinds());
    EXPECT_EQ(clock.decision_times_us, reference.decision_times_us);
    // The loop below indexes both lists by one counter, so a difference in length must end the
    // helper here. ASSERT returns from this function only; the calling test goes on.
    ASSERT_EQ(clock.decisions.size(), reference.decisions.size());
    for (std::size_t i = 0; i < clock.decisions.size(); i++)
        EXPECT_EQ(clock.decisions[i].timestamp, reference.decisions[i].timestamp) << "decision " << i;
    EXPECT_EQ(clock.stats.late, reference.stats.late);
    EXPECT_EQ(clock.stats.max_jitter, reference.stats.max_jitter);  // the arrival times the buffer saw
}

// 40 packets of 2 frames, every fifth lost, the others up to 81 ms late, in
// arrival order (which reorders them).
std::vector<Arrival> jittery_stream() {
    std::vector<Arrival> stream = brenvo_test::steady(40, 2, 100, 8000, 1'000'000);
    std::vector<Arrival> out;
    for (std::size_t i = 0; i < stream.size(); i++) {
        if (i % 5 == 4) continue;
        // The factor (i * 37) % 10 scatters the delays without a random source. Packet 0 gets 0
        // and stays first, packet 1 gets 7 (63 ms), packet 2 gets 4 (36 ms). With packets 20 ms
        // apart, packet 2 arrives at 76 ms and packet 1 at 83 ms, so they swap.
        stream[i].arrival_us += static_cast<std::int64_t>((i * 37) % 10) * 9000;
        out.push_back(stream[i]);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Arrival& a, const Arrival& b) { return a.arrival_us < b.arrival_us; });
    return out;
}

// One parameter set: name becomes the test's suffix, so it must be unique and made of letters,
// digits or underscores, as GoogleTest requires.
struct ClockCase {
    const char* name;
    bool adaptive;
    unsigned delay_ms;
};

class PlayoutClockCases : public testing::TestWithParam<ClockCase> {};

TEST_P(PlayoutClockCases, PlaysAsTheTenMillisecondClock) {
    BrenvoRtpPlayoutConfig config = brenvo_test::playout_config(BRENVO_RTP_BY_ARRIVAL);
    config.adaptive = GetParam().adaptive ? 1 : 0;
    config.delay_ms = GetParam().delay_ms;
    const std::vector<Arrival> stream = jittery_stream();
    const PlayoutRun reference = brenvo_test::run_playout(stream, config);
    // Packet 7 comes 81 ms behind its time, beyond even the 60 ms fixed delay. Without this check
    // a gentler stream would leave the late path untested while the comparison still passed.
    EXPECT_GT(reference.stats.late, 0u);  // the case reaches late packets
    const PlayoutRun clock = run_clock(stream, config);
    expect_same_playout(clock, reference);
    EXPECT_EQ(clock.push_statuses, reference.push_statuses);
}

INSTANTIATE_TEST_SUITE_P(Delays, PlayoutClockCases,
                         testing::Values(ClockCase{"fixed60", false, 60}, ClockCase{"fixed20", false, 20},
                                         ClockCase{"adaptive", true, 40}),
                         [](const testing::TestParamInfo<ClockCase>& param) { return std::string(param.param.name); });

TEST(PlayoutClock, StartsAtTheStreamsFirstPacket) {
    // RTCP, another payload type and a damaged packet half a second before
    // the stream: they count, but the audio starts with the stream.
    brenvo_test::RtpPacket rtcp;
    rtcp.marker = true;
    rtcp.payload_type = 72;  // second byte 200: a sender report
    brenvo_test::RtpPacket other;
    other.payload_type = 0;
    const std::vector<Arrival> stream = jittery_stream();
    // The third packet has three bytes, short of the 12-byte RTP header, so it is malformed
    // although its version and payload type look right.
    std::vector<Arrival> arrivals = {{rtcp.bytes(), 500'000},
                                     {other.bytes(), 510'000},
                                     {brenvo_test::Bytes{0x80, 18, 0}, 520'000}};
    arrivals.insert(arrivals.end(), stream.begin(), stream.end());

    std::vector<bool> started;
    const PlayoutRun clock = run_clock(arrivals, brenvo_test::playout_config(BRENVO_RTP_BY_ARRIVAL), &started);
    // The reference gets the stream alone, so any tick or decision caused by the three packets
    // ahead of it would show as a difference.
    expect_same_playout(clock, brenvo_test::run_playout(stream, brenvo_test::playout_config(BRENVO_RTP_BY_ARRIVAL)));
    EXPECT_EQ(clock.decision_times_us.front(), stream.front().arrival_us);
    EXPECT_EQ(std::vector<bool>(started.begin(), started.begin() + 4), (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(clock.stats.rtcp, 1u);
    EXPECT_EQ(clock.stats.other_payload_type, 1u);
    EXPECT_EQ(clock.stats.malformed, 1u);
}

TEST(PlayoutClock, AnArrivalThatStepsBackCountsAsTheLastOne) {
    std::vector<Arrival> stream = brenvo_test::steady(30, 2, 100, 8000, 1'000'000);
    std::vector<Arrival> held = stream;
    stream[10].arrival_us -= 300'000;  // the capture's clock set back
    // Packet 10 now arrives before packet 0; the reference gets it at packet 9's time instead.
    // Packet 11 then follows 40 ms after the held time, two 20 ms steps, which is the largest gap
    // expected below.
    held[10].arrival_us = held[9].arrival_us;
    const BrenvoRtpPlayoutConfig config = brenvo_test::playout_config(BRENVO_RTP_BY_ARRIVAL);
    const PlayoutRun clock = run_clock(stream, config), reference = brenvo_test::run_playout(held, config);
    expect_same_playout(clock, reference);
    EXPECT_EQ(clock.stats.max_delta_ms, reference.stats.max_delta_ms);
    EXPECT_EQ(clock.stats.max_delta_ms, 40.0);
}

TEST(PlayoutClock, IsForAPlayoutByArrivalOnly) {
    EXPECT_THROW(brenvo::rtp::PlayoutClock(brenvo_test::playout_config(BRENVO_RTP_BY_TIMESTAMP)), std::invalid_argument);
    BrenvoRtpPlayoutConfig bad = brenvo_test::playout_config(BRENVO_RTP_BY_ARRIVAL);
    bad.delay_ms = 100000;
    // Braces are needed: with parentheses around a plain name, the statement would declare a new
    // variable called bad instead of constructing a clock from the config.
    EXPECT_THROW(brenvo::rtp::PlayoutClock{bad}, std::invalid_argument);
}

}  // namespace
