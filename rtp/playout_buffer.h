// The playout buffer of one stream: packets in, one 10 ms decision out per
// pull (a speech frame, a lost frame or silence).
//
// Frame times are numbered on a virtual line (int64, starting at kOrigin):
// a packet's first frame goes kept where its timestamp puts it relative to
// the packet before, each frame one number on. A ring of slots holds the
// frames from the next one to decide (P) onwards. A jump that the ring cannot
// hold, a timestamp jump longer than max_gap and a new source start a new
// timeline right after the frames known: a "run" slot stands for the frame
// times in between (lost or silent ones), however many there are, so no
// jump costs memory or minutes of concealment.
//
// By arrival, a talkspurt's first frame plays when the caller's clock
// reaches its arrival plus the delay (fixed, or from the transit window),
// and the frames after it follow one per pull; frames that arrive after
// their pull are late. Between talkspurts P waits, so silence takes the
// time it takes and the delay can change. By timestamp, every frame time
// from the first to the last is decided in order, as soon as the frame is
// there or the newest known frame is `delay` ahead of it.
#ifndef BRENVO_RTP_PLAYOUT_BUFFER_H
#define BRENVO_RTP_PLAYOUT_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "brenvo_rtp.h"
#include "stream_intake.h"
#include "transit_window.h"

namespace brenvo::rtp {

// What is out of range in the settings, in their field names ("delay_ms
// must be from 0 to 5000"), or nullptr when they are valid.
const char* playout_config_problem(const BrenvoRtpPlayoutConfig& config);
inline bool valid_playout_config(const BrenvoRtpPlayoutConfig& config) { return playout_config_problem(config) == nullptr; }

// Named apart from brenvo_rtp.hpp's PlayoutBuffer, which wraps a handle to
// one of these: two classes of one name in one program would share their
// inline members' symbols, and the linker would keep one set for both.
class StreamPlayout {
public:
    // The config is valid; std::bad_alloc when memory runs out.
    explicit StreamPlayout(const BrenvoRtpPlayoutConfig& config);

    int push(const unsigned char* data, std::size_t size, std::int64_t arrival_us);
    int pull(std::int64_t now_us, BrenvoRtpDecision& decision);
    void finish() { finished_ = true; }
    void stats(BrenvoRtpStats& stats) const;

private:
    static constexpr std::int64_t kOrigin = std::int64_t{1} << 40;
    static constexpr std::int64_t kFrameUs = 10000;

    struct Slot {
        enum Kind : unsigned char { kEmpty, kSpeech, kSid, kRun };
        Kind kind = kEmpty;
        bool talkspurt_start = false;  // the first frame of a packet that starts a talkspurt
        bool silent_run = false;       // kRun: a new timeline's gap, silence throughout
        unsigned char frame[BRENVO_FRAME_BYTES] = {};
        std::uint32_t timestamp = 0;
        std::int64_t arrival_us = 0;
        std::int64_t run = 0;          // kRun: frame times still to decide
    };

    Slot& at(std::int64_t v) { return slots_[static_cast<std::size_t>(v % capacity_)]; }
    const Slot& at(std::int64_t v) const { return slots_[static_cast<std::size_t>(v % capacity_)]; }

    // Where the packet's first frame goes; may start a new timeline (and
    // then sets talkspurt_start).
    std::int64_t position(const BrenvoRtpPacket& packet, int frames, bool new_source, std::int64_t arrival_us,
                          bool& talkspurt_start);
    // By timestamp, the frame times of silence before a new timeline: the
    // time since the last packet's frames ended, by the arrival times.
    std::int64_t silent_gap(std::int64_t arrival_us) const;
    // A run slot after the frames known, for `frames` frame times, and the
    // position after it; for a new timeline when `silent`.
    std::int64_t append_run(std::int64_t frames, bool silent);
    int place(const unsigned char* payload, const BrenvoRtpPacket& packet, int frames, std::int64_t v,
              bool talkspurt_start, std::int64_t arrival_us);

    int pull_by_arrival(std::int64_t now_us, BrenvoRtpDecision& decision);
    int pull_by_timestamp(BrenvoRtpDecision& decision);
    void decide(BrenvoRtpDecision& decision);   // the frame time P, which is decidable
    // A frame time without a frame: lost, or silence between talkspurts.
    void missing(BrenvoRtpDecision& decision, bool silent_run);
    void silence(BrenvoRtpDecision& decision, std::uint32_t timestamp);
    void advance();                             // past P
    std::int64_t earliest_frame() const;        // the first speech or SID slot from P, or -1
    bool talkspurt_ahead() const;               // the next filled slot after P starts a new talkspurt
    std::int64_t arrival_delay_us(std::int64_t v) const;  // the delay of a talkspurt starting at v

    const int mode_;
    const int payload_type_;
    const bool adaptive_;
    const std::int64_t delay_us_, min_delay_us_, max_delay_us_;
    const std::int64_t window_frames_;   // by timestamp
    const std::int64_t max_gap_frames_;
    const std::int64_t max_conceal_frames_;
    const std::int64_t capacity_;
    std::vector<Slot> slots_;
    // The statistics' counters, the intake's and the playout's (late,
    // overflow, played_*, delay_ms); the rest is filled in by stats().
    BrenvoRtpStats counts_{};
    StreamIntake intake_;
    TransitWindow transits_;

    bool anchored_ = false;       // a frame has been placed
    bool started_ = false;        // a frame time has been decided
    bool finished_ = false;
    bool new_timeline_ = false;   // a new source's frames are still to come
    std::int64_t p_ = kOrigin;    // the next frame time to decide
    std::int64_t h_ = kOrigin - 1;  // the highest filled slot ever
    std::uint32_t ref_timestamp_ = 0;  // the last packet placed: timestamp and position
    std::int64_t ref_v_ = 0;
    std::int64_t last_arrival_us_ = 0;  // and its arrival and frame times
    int last_frames_ = 0;
    std::uint32_t next_timestamp_ = 0;  // of the frame time P

    bool silent_ = true;          // between talkspurts
    bool audible_ = false;        // the last decision was speech or lost
    std::int64_t conceal_run_ = 0;
    bool anchor_set_ = false;     // by arrival, silent: the next talkspurt's start
    std::int64_t anchor_v_ = 0;
    std::int64_t anchor_time_us_ = 0;
    std::int64_t current_delay_us_;
};

}  // namespace brenvo::rtp

#endif
