// Runs crafted packets through a playout buffer the way its users do: by
// timestamp, pulling after each push until NOT_READY; by arrival, on a
// clock of 10 ms ticks from the first arrival, pulling at each tick before
// a packet's arrival before pushing it; both finish and pull until END.
#ifndef BRENVO_TEST_PLAYOUT_RUN_H
#define BRENVO_TEST_PLAYOUT_RUN_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "brenvo_rtp.h"
#include "rtp_packets.h"

namespace brenvo_test {

struct Arrival {
    Bytes bytes;
    std::int64_t arrival_us;
};

struct PlayoutRun {
    BrenvoRtpStats stats{};
    std::vector<BrenvoRtpDecision> decisions;
    std::vector<std::int64_t> decision_times_us;  // by arrival: the clock at each decision
    std::vector<int> push_statuses;

    // One letter per decision: s speech, l lost, . silence, f a silence that fades.
    std::string kinds() const {
        std::string k;
        for (const BrenvoRtpDecision& d : decisions)
            k += d.kind == BRENVO_RTP_SPEECH ? 's' : d.kind == BRENVO_RTP_LOST ? 'l' : d.fade ? 'f' : '.';
        return k;
    }
};

inline BrenvoRtpPlayoutConfig playout_config(int mode) {
    BrenvoRtpPlayoutConfig config;
    Brenvo_rtp_playout_defaults(&config, mode);
    return config;
}

inline PlayoutRun run_playout(const std::vector<Arrival>& arrivals, const BrenvoRtpPlayoutConfig& config) {
    PlayoutRun run;
    unsigned long h = 0;
    EXPECT_EQ(Brenvo_rtp_init_playout(&config, &h), BRENVO_RTP_OK);
    const bool by_arrival = config.mode == BRENVO_RTP_BY_ARRIVAL;
    std::int64_t clock = arrivals.empty() ? 0 : arrivals.front().arrival_us;
    auto pull = [&]() {
        BrenvoRtpDecision d;
        const int status = Brenvo_rtp_playout_pull(h, clock, &d);
        if (status == BRENVO_RTP_OK) {
            run.decisions.push_back(d);
            run.decision_times_us.push_back(clock);
        } else {
            EXPECT_TRUE(status == BRENVO_RTP_NOT_READY || status == BRENVO_RTP_END) << status;
        }
        return status;
    };
    for (const Arrival& a : arrivals) {
        // The pull at clock T plays the 10 ms from T on, with what arrived by T.
        if (by_arrival) {
            for (; clock < a.arrival_us; clock += 10000) EXPECT_EQ(pull(), BRENVO_RTP_OK);
        }
        run.push_statuses.push_back(Brenvo_rtp_playout_push(h, a.bytes.data(), a.bytes.size(), a.arrival_us));
        if (!by_arrival) {
            while (pull() == BRENVO_RTP_OK) {
            }
        }
    }
    EXPECT_EQ(Brenvo_rtp_playout_finish(h), BRENVO_RTP_OK);
    for (int guard = 0; guard < 1000000 && pull() == BRENVO_RTP_OK; guard++) clock += 10000;
    EXPECT_EQ(Brenvo_rtp_playout_stats(h, &run.stats), BRENVO_RTP_OK);
    EXPECT_EQ(Brenvo_rtp_release_playout(h), BRENVO_RTP_OK);
    return run;
}

// A steady stream: `count` packets of `frames` frames from sequence number
// seq and timestamp ts, one every frames * 10 ms from t0 plus `transit`.
inline std::vector<Arrival> steady(int count, int frames, std::uint16_t seq, std::uint32_t ts, std::int64_t t0,
                                   std::uint32_t ssrc = 0x11223344) {
    std::vector<Arrival> out;
    for (int i = 0; i < count; i++) {
        RtpPacket p;
        p.sequence = static_cast<std::uint16_t>(seq + i);
        p.timestamp = ts + static_cast<std::uint32_t>(80 * frames * i);
        p.speech_frames = frames;
        p.ssrc = ssrc;
        p.marker = i == 0;
        out.push_back({p.bytes(), t0 + std::int64_t{10000} * frames * i});
    }
    return out;
}

}  // namespace brenvo_test

#endif
