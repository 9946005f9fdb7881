#include "playout_buffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "packet_parser.h"

namespace brenvo::rtp {

namespace {

constexpr unsigned kMaxDelayMs = 5000;
constexpr unsigned kMinGapMs = 100;
constexpr unsigned kMaxGapMs = 600000;
// The gap that the ring holds frame by frame at most; longer ones become a run.
constexpr std::int64_t kRingGapFrames = 1000;

std::int64_t frames_of_ms(unsigned ms) { return (static_cast<std::int64_t>(ms) + 9) / 10; }

// Times are taken within +-2^60 us (36,000 years), so that no difference or
// sum of them and of the delays overflows.
std::int64_t clamp_time(std::int64_t us) {
    constexpr std::int64_t kLimit = std::int64_t{1} << 60;
    return std::clamp(us, -kLimit, kLimit);
}

// Rounds a timestamp difference to the nearest whole number of frame times,
// halves up (for a sender whose timestamps are not multiples of 80 apart).
std::int64_t frames_of_ticks(std::int64_t ticks) {
    const std::int64_t shifted = ticks + BRENVO_RTP_FRAME_TICKS / 2;
    const std::int64_t q = shifted / BRENVO_RTP_FRAME_TICKS;
    return shifted % BRENVO_RTP_FRAME_TICKS < 0 ? q - 1 : q;
}

}  // namespace

const char* playout_config_problem(const BrenvoRtpPlayoutConfig& c) {
    if (c.mode != BRENVO_RTP_BY_ARRIVAL && c.mode != BRENVO_RTP_BY_TIMESTAMP)
        return "mode must be by arrival or by timestamp";
    if (c.payload_type < 0 || c.payload_type > 127) return "payload_type must be from 0 to 127";
    if (c.adaptive != 0 && c.adaptive != 1) return "adaptive must be 0 or 1";
    if (c.delay_ms > kMaxDelayMs) return "delay_ms must be from 0 to 5000";
    if (c.max_gap_ms < kMinGapMs || c.max_gap_ms > kMaxGapMs) return "max_gap_ms must be from 100 to 600000";
    if (c.max_conceal_ms > kMaxGapMs) return "max_conceal_ms must be from 0 to 600000";
    if (c.adaptive && !(c.min_delay_ms <= c.delay_ms && c.delay_ms <= c.max_delay_ms && c.max_delay_ms <= kMaxDelayMs))
        return "an adaptive delay needs min_delay_ms <= delay_ms <= max_delay_ms <= 5000";
    return nullptr;
}

StreamPlayout::StreamPlayout(const BrenvoRtpPlayoutConfig& c)
    : mode_(c.mode),
      payload_type_(c.payload_type),
      adaptive_(c.mode == BRENVO_RTP_BY_ARRIVAL && c.adaptive),
      delay_us_(1000 * std::int64_t{c.delay_ms}),
      min_delay_us_(1000 * std::int64_t{c.min_delay_ms}),
      max_delay_us_(1000 * std::int64_t{c.max_delay_ms}),
      window_frames_(frames_of_ms(c.delay_ms)),
      max_gap_frames_(c.max_gap_ms / 10),
      max_conceal_frames_(c.max_conceal_ms / 10),
      // The longest delay, a gap, and two packets of 20 frames and a run slot.
      capacity_(frames_of_ms(adaptive_ ? c.max_delay_ms : c.delay_ms) + std::min(max_gap_frames_, kRingGapFrames) +
                2 * BRENVO_RTP_MAX_FRAMES + 4),
      slots_(static_cast<std::size_t>(capacity_)),
      intake_(counts_),
      current_delay_us_(delay_us_) {}

int StreamPlayout::push(const unsigned char* data, std::size_t size, std::int64_t arrival_us) {
    if (finished_) return BRENVO_RTP_ERR_FINISHED;
    arrival_us = clamp_time(arrival_us);
    BrenvoRtpPacket packet;
    const int parsed = parse_packet(data, size, payload_type_, packet);
    const StreamIntake::Verdict verdict = intake_.take(parsed, packet, arrival_us);
    if (verdict.new_source && anchored_) new_timeline_ = true;
    if (verdict.status != BRENVO_RTP_OK) return verdict.status;
    const int frames = packet.speech_frames + packet.sid;
    if (frames == 0) return BRENVO_RTP_OK;
    bool start = verdict.talkspurt_start;
    const std::int64_t v = position(packet, frames, std::exchange(new_timeline_, false), arrival_us, start);
    return place(data + packet.payload_offset, packet, frames, v, start, arrival_us);
}

std::int64_t StreamPlayout::silent_gap(std::int64_t arrival_us) const {
    if (mode_ != BRENVO_RTP_BY_TIMESTAMP) return 0;
    return (arrival_us - last_arrival_us_) / kFrameUs - last_frames_;
}

std::int64_t StreamPlayout::append_run(std::int64_t frames, bool silent) {
    const std::int64_t v = std::max(p_, h_ + 1);
    if (silent) {
        transits_.clear();  // transits of another timeline say nothing of this one
        // By arrival, one empty frame time before the new timeline: reaching
        // it ends the talkspurt, so the new one starts with its own delay.
        if (mode_ == BRENVO_RTP_BY_ARRIVAL) return v + 1;
    }
    if (frames <= 0 || v - p_ >= capacity_) return v;
    Slot& slot = at(v);
    slot = Slot();
    slot.kind = Slot::kRun;
    slot.silent_run = silent;
    slot.run = frames;
    h_ = v;
    return v + 1;
}

std::int64_t StreamPlayout::position(const BrenvoRtpPacket& packet, int frames, bool new_source,
                                     std::int64_t arrival_us, bool& talkspurt_start) {
    if (!anchored_) {
        anchored_ = true;
        next_timestamp_ = packet.timestamp;
        return p_;
    }
    if (new_source) {
        talkspurt_start = true;
        return append_run(silent_gap(arrival_us), true);
    }
    const std::int64_t v =
        ref_v_ + frames_of_ticks(static_cast<std::int32_t>(packet.timestamp - ref_timestamp_));
    const std::int64_t last = v + frames - 1;
    // Before the first decision, frames earlier than the first move the start back.
    if (!started_ && v < p_ && std::max(h_, last) - v < capacity_) {
        p_ = v;
        next_timestamp_ = packet.timestamp;
        return v;
    }
    if (last < p_) {
        // A late packet, or a jump back to a new timeline.
        if (p_ - v <= max_gap_frames_) return v;
        talkspurt_start = true;
        return append_run(silent_gap(arrival_us), true);
    }
    const std::int64_t front = std::max(p_, h_ + 1);
    if (v <= front) return v;
    // Ahead of every frame known: more than max_gap ahead, a new timeline,
    // unless the arrival times say that so much time did pass (a long DTX
    // silence, an outage).
    const std::int64_t elapsed = (arrival_us - last_arrival_us_) / kFrameUs;
    const std::int64_t disagreement = v - ref_v_ > elapsed ? v - ref_v_ - elapsed : elapsed - (v - ref_v_);
    if (v - front > max_gap_frames_ && disagreement > max_gap_frames_) {
        talkspurt_start = true;
        return append_run(silent_gap(arrival_us), true);
    }
    // By arrival, between talkspurts with nothing buffered, P simply waits there.
    if (mode_ == BRENVO_RTP_BY_ARRIVAL && silent_ && h_ < p_) {
        p_ = v;
        return v;
    }
    if (last - p_ < capacity_) return v;
    return append_run(v - front, false);
}

int StreamPlayout::place(const unsigned char* payload, const BrenvoRtpPacket& packet, int frames, std::int64_t v,
                         bool talkspurt_start, std::int64_t arrival_us) {
    bool late = false, overflow = false, first = true;
    for (int i = 0; i < frames; i++) {
        const std::int64_t vi = v + i;
        if (vi < p_) {
            late = true;
            continue;
        }
        if (vi - p_ >= capacity_) {
            overflow = true;
            continue;
        }
        Slot& slot = at(vi);
        if (slot.kind != Slot::kEmpty) continue;  // another packet's frame came first
        const bool speech = i < packet.speech_frames;
        slot.kind = speech ? Slot::kSpeech : Slot::kSid;
        slot.talkspurt_start = talkspurt_start && first;
        first = false;
        slot.timestamp = packet.timestamp + static_cast<std::uint32_t>(BRENVO_RTP_FRAME_TICKS * i);
        slot.arrival_us = arrival_us;
        std::memcpy(slot.frame, payload + BRENVO_FRAME_BYTES * i, speech ? BRENVO_FRAME_BYTES : BRENVO_RTP_SID_BYTES);
        h_ = std::max(h_, vi);
    }
    ref_timestamp_ = packet.timestamp;
    ref_v_ = v;
    last_arrival_us_ = arrival_us;
    last_frames_ = frames;
    transits_.add(arrival_us - v * kFrameUs);
    if (late) {
        counts_.late++;
        return BRENVO_RTP_LATE;
    }
    if (overflow) {
        counts_.overflow++;
        return BRENVO_RTP_OVERFLOW;
    }
    return BRENVO_RTP_OK;
}

int StreamPlayout::pull(std::int64_t now_us, BrenvoRtpDecision& decision) {
    decision = BrenvoRtpDecision{};
    return mode_ == BRENVO_RTP_BY_ARRIVAL ? pull_by_arrival(clamp_time(now_us), decision) : pull_by_timestamp(decision);
}

int StreamPlayout::pull_by_arrival(std::int64_t now_us, BrenvoRtpDecision& decision) {
    if (silent_) {
        const std::int64_t e = earliest_frame();
        if (e < 0) {
            if (finished_) return BRENVO_RTP_END;
            silence(decision, next_timestamp_);
            return BRENVO_RTP_OK;
        }
        // The talkspurt's delay is set by its first frame in the buffer;
        // an earlier frame that comes after it plays that much earlier.
        if (!anchor_set_) {
            current_delay_us_ = arrival_delay_us(e);
            anchor_set_ = true;
            anchor_v_ = e;
            anchor_time_us_ = at(e).arrival_us + current_delay_us_;
        }
        if (!finished_ && now_us < anchor_time_us_ - (anchor_v_ - e) * kFrameUs) {
            silence(decision, next_timestamp_);
            return BRENVO_RTP_OK;
        }
        while (p_ < e) advance();
        anchor_set_ = false;
    } else if (p_ > h_ && finished_) {
        return BRENVO_RTP_END;
    }
    decide(decision);
    return BRENVO_RTP_OK;
}

int StreamPlayout::pull_by_timestamp(BrenvoRtpDecision& decision) {
    if (!anchored_) return finished_ ? BRENVO_RTP_END : BRENVO_RTP_NOT_READY;
    // The first frame waits out the window too: a packet reordered before
    // the first one would otherwise be late.
    if (!started_ && !finished_ && h_ - p_ < window_frames_) return BRENVO_RTP_NOT_READY;
    if (at(p_).kind == Slot::kEmpty) {
        if (p_ > h_) return finished_ ? BRENVO_RTP_END : BRENVO_RTP_NOT_READY;
        // A later frame is known; wait while a reordered packet may still fill this one.
        if (!finished_ && h_ - p_ < window_frames_) return BRENVO_RTP_NOT_READY;
    }
    decide(decision);
    return BRENVO_RTP_OK;
}

void StreamPlayout::decide(BrenvoRtpDecision& decision) {
    started_ = true;
    Slot& slot = at(p_);
    switch (slot.kind) {
        case Slot::kSpeech:
            decision.kind = BRENVO_RTP_SPEECH;
            decision.timestamp = slot.timestamp;
            std::memcpy(decision.frame, slot.frame, BRENVO_FRAME_BYTES);
            next_timestamp_ = slot.timestamp + BRENVO_RTP_FRAME_TICKS;
            silent_ = false;
            audible_ = true;
            conceal_run_ = 0;
            counts_.played_speech++;
            advance();
            return;
        case Slot::kSid:
            silence(decision, slot.timestamp);
            decision.sid = 1;
            std::memcpy(decision.frame, slot.frame, BRENVO_RTP_SID_BYTES);
            next_timestamp_ = slot.timestamp + BRENVO_RTP_FRAME_TICKS;
            silent_ = true;
            advance();
            return;
        case Slot::kRun:
            missing(decision, slot.silent_run);
            if (--slot.run == 0) advance();
            return;
        case Slot::kEmpty:
            missing(decision, false);
            advance();
            return;
    }
}

void StreamPlayout::missing(BrenvoRtpDecision& decision, bool silent_run) {
    const std::uint32_t timestamp = next_timestamp_;
    next_timestamp_ += BRENVO_RTP_FRAME_TICKS;
    // Silence: between talkspurts, before one (a gap in the timestamps that
    // DTX left, whatever became of the SID frame), and once a loss has
    // lasted max_conceal; anything else is a lost frame to conceal.
    if (silent_run || silent_ || talkspurt_ahead() || conceal_run_ >= max_conceal_frames_) {
        silence(decision, timestamp);
        silent_ = true;
        return;
    }
    decision.kind = BRENVO_RTP_LOST;
    decision.timestamp = timestamp;
    audible_ = true;
    conceal_run_++;
    counts_.played_lost++;
}

void StreamPlayout::silence(BrenvoRtpDecision& decision, std::uint32_t timestamp) {
    decision.kind = BRENVO_RTP_SILENCE;
    decision.fade = audible_;
    decision.timestamp = timestamp;
    audible_ = false;
    counts_.played_silence++;
}

void StreamPlayout::advance() {
    at(p_) = Slot();
    p_++;
}

std::int64_t StreamPlayout::earliest_frame() const {
    for (std::int64_t v = p_; v <= h_; v++) {
        const Slot::Kind kind = at(v).kind;
        if (kind == Slot::kSpeech || kind == Slot::kSid) return v;
    }
    return -1;
}

bool StreamPlayout::talkspurt_ahead() const {
    for (std::int64_t v = p_ + 1; v <= h_; v++) {
        const Slot& slot = at(v);
        if (slot.kind == Slot::kEmpty || (slot.kind == Slot::kRun && !slot.silent_run)) continue;
        return slot.kind == Slot::kRun || slot.talkspurt_start;
    }
    return false;
}

std::int64_t StreamPlayout::arrival_delay_us(std::int64_t v) const {
    if (!adaptive_ || transits_.count() < 2) return delay_us_;
    const std::int64_t transit = at(v).arrival_us - v * kFrameUs;
    return std::clamp(transits_.longest() - transit, min_delay_us_, max_delay_us_);
}

void StreamPlayout::stats(BrenvoRtpStats& stats) const {
    stats = counts_;
    intake_.fill(stats);
    stats.delay_ms = static_cast<unsigned>(current_delay_us_ / 1000);
}

}  // namespace brenvo::rtp
