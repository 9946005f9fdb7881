#include "sequence_tracker.h"

namespace brenvo::rtp {

void SequenceTracker::init(std::uint16_t seq) {
    base_seq_ = seq;
    max_seq_ = seq;
    bad_seq_ = kSeqMod + 1;  // so seq == bad_seq is false
    cycles_ = 0;
    received_ = 0;
}

void SequenceTracker::start(std::uint16_t seq) {
    *this = SequenceTracker();
    init(seq);
    max_seq_ = static_cast<std::uint16_t>(seq - 1);
    probation_ = kMinSequential;
}

SequenceTracker::Verdict SequenceTracker::update(std::uint16_t seq) {
    const std::uint16_t udelta = static_cast<std::uint16_t>(seq - max_seq_);
    if (probation_ != 0) {
        // In sequence in 16 bits: the appendix's int comparison would take
        // 65535 -> 0 for a break and start the probation over.
        if (seq == static_cast<std::uint16_t>(max_seq_ + 1)) {
            probation_--;
            max_seq_ = seq;
            if (probation_ == 0) {
                init(seq);
                received_++;
                valid_ = true;
                return Verdict::kInOrder;
            }
        } else {
            probation_ = kMinSequential - 1;
            max_seq_ = seq;
        }
        return Verdict::kProbation;
    }
    Verdict verdict;
    if (udelta < kMaxDropout) {
        // In order, with a permissible gap; a smaller number has wrapped.
        if (seq < max_seq_) cycles_ += kSeqMod;
        max_seq_ = seq;
        verdict = Verdict::kInOrder;
    } else if (udelta <= kSeqMod - kMaxMisorder) {
        // A very large jump: two sequential packets mean the other side
        // restarted without telling, so re-sync as if this were the first.
        if (seq != bad_seq_) {
            bad_seq_ = (seq + 1u) & (kSeqMod - 1);
            return Verdict::kJump;
        }
        expected_before_ = expected();
        received_before_ = received();
        init(seq);
        verdict = Verdict::kRestart;
    } else {
        verdict = Verdict::kMisorder;
    }
    received_++;
    return verdict;
}

std::uint64_t SequenceTracker::expected() const {
    if (!valid_) return 0;
    return expected_before_ + extended_max() - base_seq_ + 1;
}

}  // namespace brenvo::rtp
