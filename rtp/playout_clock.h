// A playout buffer by arrival pulled on a virtual clock of 10 ms ticks that
// starts at the arrival of the stream's first packet (of the payload type,
// well-formed): before a packet is pushed, every tick earlier than its
// arrival is pulled, so the tick at T decides the 10 ms from T on with what
// arrived by T. The decisions then depend only on the packets and their
// arrival times, never on when the caller comes to them: a stream received
// live and the same stream replayed from a capture with the same times play
// alike. Both `brenvo rtp receive` and `brenvo rtp extract --jitter-buffer`
// play through this one clock.
//
// Header-only over brenvo_rtp.hpp, for the layers built on the RTP library.
#ifndef BRENVO_RTP_PLAYOUT_CLOCK_H
#define BRENVO_RTP_PLAYOUT_CLOCK_H

#include <cstdint>
#include <stdexcept>

#include "brenvo_rtp.hpp"

namespace brenvo::rtp {

class PlayoutClock {
public:
    static constexpr std::int64_t kTickUs = 10000;

    // config.mode must be BRENVO_RTP_BY_ARRIVAL. Throws std::invalid_argument
    // for settings out of range, std::bad_alloc when memory runs out.
    explicit PlayoutClock(const PlayoutConfig& config) : buffer_(config), payload_type_(config.payload_type) {
        if (config.mode != BRENVO_RTP_BY_ARRIVAL)
            throw std::invalid_argument("brenvo::rtp::PlayoutClock: a playout by arrival");
    }

    // Pulls every tick earlier than arrival_us, handing each decision to
    // play(const Decision&, std::int64_t tick_us), then pushes the packet;
    // returns what became of it (a status of brenvo_rtp.h). What play throws
    // comes out here.
    template <class Play>
    int push(View<const unsigned char> packet, std::int64_t arrival_us, Play&& play) {
        // A clock that steps back does not take the stream back with it.
        if (started_ && arrival_us < last_arrival_us_) arrival_us = last_arrival_us_;
        last_arrival_us_ = arrival_us;
        if (!started_) {
            // The clock starts with the stream: RTCP, other payload types and
            // damaged packets before its first packet only count.
            Packet parsed;
            started_ = parse(packet, parsed, payload_type_) == BRENVO_RTP_OK;
            tick_us_ = arrival_us;
        }
        Decision decision;
        for (; started_ && tick_us_ < arrival_us; tick_us_ += kTickUs) {
            buffer_.pull(tick_us_, decision);  // by arrival always a decision before finish
            play(decision, tick_us_);
        }
        return buffer_.push(packet, arrival_us);
    }

    // No more packets: what is buffered plays out, a tick a decision.
    template <class Play>
    void finish(Play&& play) {
        buffer_.finish();
        Decision decision;
        for (; buffer_.pull(tick_us_, decision) == BRENVO_RTP_OK; tick_us_ += kTickUs)
            play(decision, tick_us_);
    }

    // Whether a packet of the stream has come (the clock runs).
    bool started() const { return started_; }
    Stats stats() const { return buffer_.stats(); }

private:
    PlayoutBuffer buffer_;
    const int payload_type_;
    bool started_ = false;
    std::int64_t tick_us_ = 0;  // the next tick
    std::int64_t last_arrival_us_ = 0;
};

}  // namespace brenvo::rtp

#endif
