/*
 * Classifies the packets of a stream one at a time and keeps its reception statistics. take()
 * first sorts out what is not the stream's own, switches source when the SSRC changes, then runs
 * the sequence number through the tracker and the duplicate window before it updates jitter, frame
 * counts and talkspurt state. The order matters, because each step relies on the verdict of the
 * one before. fill() combines the totals of earlier sources with the current one.
 */
#include "stream_intake.h"

#include <algorithm>

namespace brenvo::rtp {

void StreamIntake::start_source(const BrenvoRtpPacket& packet) {
    if (have_source_) {
        counts_.ssrc_changes++;
        // The finished source's totals must be saved before the trackers are reset below, or its
        // packets would vanish from the statistics. A source still on probation adds 0 expected
        // packets.
        expected_before_ += sequence_.expected();
        received_before_ += sequence_.received();
        jitter_sum_before_ += jitter_.sum();
        jitter_updates_before_ += jitter_.updates();
        max_jitter_before_ = std::max(max_jitter_before_, jitter_.max());
    }
    have_source_ = true;
    ssrc_ = packet.ssrc;
    sequence_.start(packet.sequence);
    seen_.clear();
    jitter_ = InterarrivalJitter();
    have_previous_ = false;
}

StreamIntake::Verdict StreamIntake::take(int parse_status, const BrenvoRtpPacket& packet, std::int64_t arrival_us) {
    Verdict verdict{parse_status, false, false};
    if (parse_status == BRENVO_RTP_RTCP) {
        counts_.rtcp++;
        return verdict;
    }
    if (BRENVO_RTP_IS_MALFORMED(parse_status)) {
        counts_.malformed++;
        return verdict;
    }
    const bool ours = parse_status == BRENVO_RTP_OK;
    if (!ours) {
        // Another payload type (telephone events, say) of the same source
        // shares its sequence numbers: they count for loss, but nothing
        // else; one of another source is ignored.
        counts_.other_payload_type++;
        if (!have_source_ || packet.ssrc != ssrc_) return verdict;
    } else {
        counts_.packets++;
        if (have_arrival_)
            counts_.max_delta_ms = std::max(counts_.max_delta_ms, (arrival_us - last_arrival_us_) / 1000.0);
        have_arrival_ = true;
        last_arrival_us_ = arrival_us;
        if (!have_source_ || packet.ssrc != ssrc_) {
            start_source(packet);
            verdict.new_source = true;
        }
    }

    // Read before update() moves it: the duplicate window and the talkspurt test both need the
    // highest number from before this packet.
    const std::uint16_t highest_before = sequence_.max_seq();
    const bool duplicate = seen_.seen(packet.sequence, highest_before);
    const SequenceTracker::Verdict order = sequence_.update(packet.sequence);
    if (order == SequenceTracker::Verdict::kRestart) {
        seen_.clear();
        // A restarted sender may also use a new timestamp base, so comparing transit times across
        // the restart would show jitter that never happened.
        jitter_.forget_transit();
    } else {
        seen_.advance(highest_before, sequence_.max_seq());
    }
    if (order == SequenceTracker::Verdict::kJump) {
        if (ours) {
            counts_.sequence_jumps++;
            verdict.status = BRENVO_RTP_SEQUENCE_JUMP;
        }
        // Returns before the number is marked as seen, and the packet adds nothing to jitter or
        // frame counts.
        return verdict;
    }
    seen_.mark(packet.sequence);
    if (!ours) return verdict;

    // A.8 over the packets that A.1 counts as received.
    if (order != SequenceTracker::Verdict::kProbation) jitter_.update(arrival_us, packet.timestamp);
    // The tracker's verdict cannot replace this test: a repeat of the highest number has a
    // distance of 0 and passes as in order.
    if (duplicate) {
        counts_.duplicates++;
        verdict.status = BRENVO_RTP_DUPLICATE;
        return verdict;
    }
    if (order == SequenceTracker::Verdict::kMisorder) counts_.reordered++;

    counts_.speech_frames += static_cast<std::uint64_t>(packet.speech_frames);
    counts_.sid_frames += static_cast<std::uint64_t>(packet.sid);
    if (packet.speech_frames == 0 && !packet.sid) counts_.empty++;
    if (packet.speech_frames > 0) {
        frames_per_packet_[static_cast<std::size_t>(packet.speech_frames)]++;
        counts_.max_frames_per_packet = std::max(counts_.max_frames_per_packet, packet.speech_frames);
    }

    // A talkspurt starts with a source, a restart, the marker bit, the first
    // packet after a SID frame, and after a gap in the timestamps that the
    // sequence numbers do not show (DTX: the sender sent nothing).
    const std::uint32_t end = packet.timestamp +
        BRENVO_RTP_FRAME_TICKS * static_cast<std::uint32_t>(packet.speech_frames + packet.sid);
    const bool next_in_sequence = packet.sequence == static_cast<std::uint16_t>(highest_before + 1);
    verdict.talkspurt_start = !have_previous_ || order == SequenceTracker::Verdict::kRestart || packet.marker ||
        previous_sid_ ||
        (next_in_sequence && static_cast<std::int32_t>(packet.timestamp - previous_end_) > 0);
    if (verdict.talkspurt_start && packet.speech_frames > 0) counts_.talkspurts++;
    // A reordered packet lies behind the highest one, so letting it set the previous end would
    // make the next packet look like it follows a gap.
    if (order != SequenceTracker::Verdict::kMisorder) {
        have_previous_ = true;
        previous_end_ = end;
        previous_sid_ = packet.sid != 0;
    }
    return verdict;
}

void StreamIntake::fill(BrenvoRtpStats& stats) const {
    stats.ssrc = ssrc_;
    stats.expected = expected_before_ + sequence_.expected();
    stats.received = received_before_ + sequence_.received();
    // Signed, because duplicates count as received: 10 expected and 12 received give -2.
    stats.lost = static_cast<std::int64_t>(stats.expected) - static_cast<std::int64_t>(stats.received);
    stats.extended_max_sequence = sequence_.extended_max();
    stats.jitter = jitter_.jitter();
    stats.max_jitter = std::max(max_jitter_before_, jitter_.max());
    const std::uint64_t updates = jitter_updates_before_ + jitter_.updates();
    // Weighted by updates over all sources, and 0 before the first update to avoid dividing by
    // zero.
    stats.mean_jitter = updates ? (jitter_sum_before_ + jitter_.sum()) / static_cast<double>(updates) : 0.0;
    // The most frequent count; of equally frequent ones the smallest.
    stats.frames_per_packet = 0;
    std::uint64_t best = 0;
    for (std::size_t n = 1; n < frames_per_packet_.size(); n++) {
        if (frames_per_packet_[n] > best) {
            best = frames_per_packet_[n];
            stats.frames_per_packet = static_cast<int>(n);
        }
    }
}

}  // namespace brenvo::rtp
