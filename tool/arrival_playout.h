// RTP into audio as a phone plays it: the playout clock's decisions (a
// buffer by arrival on 10 ms ticks from the stream's first packet, see
// rtp/playout_clock.h) rendered through a decoder, in blocks, to a sink.
// So the samples depend only on the packets and their arrival times: a
// stream received live and the same stream replayed from a capture with the
// same times give the same samples, and the same as `brenvo rtp extract
// --jitter-buffer` makes of the capture. The audio starts at the first
// packet's arrival, with the silence of the buffer's delay before the first
// frame plays, as a phone's does.
#ifndef BRENVO_TOOL_ARRIVAL_PLAYOUT_H
#define BRENVO_TOOL_ARRIVAL_PLAYOUT_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "brenvo.hpp"
#include "brenvo_rtp.hpp"
#include "playout_clock.h"

namespace brenvo_tool {

class ArrivalPlayout {
public:
    // Where the samples go, in blocks of whole frames (at most kBlockFrames),
    // so that a long silence caught up at once takes no more memory.
    using Sink = std::function<void(const std::int16_t* samples, std::size_t n)>;
    static constexpr std::size_t kBlockFrames = 500;

    // config.mode must be BRENVO_RTP_BY_ARRIVAL. Throws std::invalid_argument
    // for settings out of range, std::bad_alloc when memory runs out. What
    // the sink throws comes out of push and finish.
    ArrivalPlayout(const brenvo::rtp::PlayoutConfig& config, Sink sink);

    // Plays the ticks before arrival_us into the sink, then pushes the
    // datagram; returns what became of it (brenvo_rtp.h's status).
    int push(const unsigned char* data, std::size_t size, std::int64_t arrival_us);

    // No more packets: what is buffered plays out.
    void finish();

    brenvo::rtp::Stats stats() const { return clock_.stats(); }

    // The frames of audio put out, by kind.
    struct Played {
        std::uint64_t speech = 0, lost = 0, silence = 0;
    };
    const Played& played() const { return played_; }

    // Whether a packet of the stream has come (the audio has started).
    bool started() const { return clock_.started(); }

private:
    void play(const brenvo::rtp::Decision& decision);  // one tick's frame, to the block
    void flush();                                       // the samples held, to the sink

    brenvo::rtp::PlayoutClock clock_;
    Sink sink_;
    std::vector<std::int16_t> block_;
    brenvo::Decoder decoder_;
    Played played_;
};

}  // namespace brenvo_tool

#endif
