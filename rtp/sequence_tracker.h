// Sequence numbers of one source, as RFC 3550 appendix A.1 tracks them
// (probation, dropouts, misordering, 16-bit wrap cycles, restart after two
// sequential packets), with A.3's expected and lost counts.
#ifndef BRENVO_RTP_SEQUENCE_TRACKER_H
#define BRENVO_RTP_SEQUENCE_TRACKER_H

#include <cstdint>

namespace brenvo::rtp {

class SequenceTracker {
public:
    static constexpr std::uint32_t kSeqMod = 1u << 16;
    static constexpr std::uint16_t kMaxDropout = 3000;
    static constexpr std::uint16_t kMaxMisorder = 100;
    static constexpr int kMinSequential = 2;

    // What update() made of a packet.
    enum class Verdict {
        kProbation,  // not yet valid: the source is on probation
        kInOrder,    // valid, at or after the highest so far (a permissible gap included)
        kMisorder,   // valid, a little behind the highest: duplicate or reordered
        kJump,       // a large jump, held back until the next sequential packet confirms it
        kRestart,    // that confirmation: the source restarted its numbering here
    };

    // A new source whose first packet has this sequence number (A.1's
    // init_seq, max_seq = seq - 1, probation = MIN_SEQUENTIAL).
    void start(std::uint16_t seq);

    // A.1's update_seq for the next packet of the source; received() counts
    // the valid ones.
    Verdict update(std::uint16_t seq);

    std::uint16_t max_seq() const { return max_seq_; }
    std::uint32_t extended_max() const { return cycles_ + max_seq_; }
    bool on_probation() const { return probation_ != 0; }
    // A.1's received and A.3's expected (extended highest - base + 1; 0
    // before the source is valid), both summed over the restarts, whose
    // init_seq would otherwise forget the packets before them.
    std::uint64_t received() const { return received_before_ + received_; }
    std::uint64_t expected() const;

private:
    void init(std::uint16_t seq);

    std::uint16_t max_seq_ = 0;
    std::uint32_t cycles_ = 0;
    std::uint32_t base_seq_ = 0;
    std::uint32_t bad_seq_ = kSeqMod + 1;
    int probation_ = 0;
    std::uint64_t received_ = 0;
    bool valid_ = false;
    std::uint64_t received_before_ = 0;  // in the runs before the last restart
    std::uint64_t expected_before_ = 0;
};

}  // namespace brenvo::rtp

#endif
