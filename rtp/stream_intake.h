// The receiving side's bookkeeping of one stream, packet by packet: which
// source it is from (following SSRC changes), sequence tracking, duplicates,
// jitter and the counters of the statistics; and for each packet whether it
// is to be played and whether it starts a talkspurt. What becomes of the
// frames in time is the playout buffer's business.
#ifndef BRENVO_RTP_STREAM_INTAKE_H
#define BRENVO_RTP_STREAM_INTAKE_H

#include <array>
#include <cstdint>

#include "brenvo_rtp.h"
#include "duplicate_window.h"
#include "interarrival_jitter.h"
#include "sequence_tracker.h"

namespace brenvo::rtp {

class StreamIntake {
public:
    // Counts into the counters of `counts` (packets, malformed, duplicates
    // ...), which the owner shares with its own.
    explicit StreamIntake(BrenvoRtpStats& counts) : counts_(counts) {}

    struct Verdict {
        int status;            // BRENVO_RTP_OK when the frames are to be played, else why not
        bool new_source;       // the first packet of a source (the stream's first or an SSRC change)
        bool talkspurt_start;  // it begins a talkspurt
    };

    // One packet: the status the parser gave it for the stream's payload
    // type (OK, OTHER_PAYLOAD_TYPE, RTCP or a malformed code), the packet
    // and its arrival time.
    Verdict take(int parse_status, const BrenvoRtpPacket& packet, std::int64_t arrival_us);

    // Writes the source, sequence and jitter fields of the statistics and
    // the most frequent number of frames per packet.
    void fill(BrenvoRtpStats& stats) const;

private:
    void start_source(const BrenvoRtpPacket& packet);

    bool have_source_ = false;
    std::uint32_t ssrc_ = 0;
    SequenceTracker sequence_;
    DuplicateWindow seen_;
    InterarrivalJitter jitter_;
    // The packet of the payload type with the highest sequence number:
    // where its frames end, and whether a SID frame ended it.
    bool have_previous_ = false;
    std::uint32_t previous_end_ = 0;
    bool previous_sid_ = false;
    bool have_arrival_ = false;
    std::int64_t last_arrival_us_ = 0;

    // Sources before the current one.
    std::uint64_t expected_before_ = 0;
    std::uint64_t received_before_ = 0;
    double jitter_sum_before_ = 0;
    std::uint64_t jitter_updates_before_ = 0;
    double max_jitter_before_ = 0;

    BrenvoRtpStats& counts_;
    std::array<std::uint64_t, BRENVO_RTP_MAX_FRAMES + 1> frames_per_packet_{};
};

}  // namespace brenvo::rtp

#endif
