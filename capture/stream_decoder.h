// One stream played out and decoded: its packets in, in capture order with
// their capture times; its samples out to the sink. By timestamp, every push
// is followed by pulls until the buffer needs more; by arrival (the jitter
// buffer), through the playout clock (rtp/playout_clock.h), as `brenvo rtp
// receive` plays a live stream.
#ifndef BRENVO_CAPTURE_STREAM_DECODER_H
#define BRENVO_CAPTURE_STREAM_DECODER_H

#include <cstddef>
#include <cstdint>
#include <optional>

#include "brenvo.hpp"
#include "brenvo_capture.h"
#include "brenvo_rtp.hpp"
#include "playout_clock.h"

namespace brenvo::capture {

class StreamDecoder {
public:
    StreamDecoder(const Options& options, StreamReport& report, Sink& sink);

    void push(const std::uint8_t* data, std::size_t size, std::int64_t arrival_us);
    // Plays what is left and fills the report's statistics.
    void finish();

    std::int64_t last_arrival_us() const { return last_arrival_us_; }

private:
    void pull_ready();
    void play(const BrenvoRtpDecision& decision, std::int64_t clock_us);
    void flush();

    StreamReport& report_;
    Sink& sink_;
    // One of the two, as the options say.
    std::optional<rtp::PlayoutBuffer> by_timestamp_;
    std::optional<rtp::PlayoutClock> by_arrival_;
    Decoder decoder_;
    bool started_ = false;      // a packet was pushed
    bool playing_ = false;      // a decision was played
    std::int64_t last_arrival_us_ = 0;
    std::int64_t first_arrival_us_ = 0;
    std::uint32_t first_packet_timestamp_ = 0;
    bool have_first_timestamp_ = false;
    static constexpr std::size_t kChunk = 80 * 50;  // samples handed over at once: 0.5 s
    std::int16_t pending_[kChunk];
    std::size_t pending_size_ = 0;
};

}  // namespace brenvo::capture

#endif
