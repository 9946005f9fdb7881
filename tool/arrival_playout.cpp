#include "arrival_playout.h"

#include <stdexcept>
#include <utility>

namespace brenvo_tool {

namespace {

constexpr std::int64_t kTickUs = 10000;

}  // namespace

ArrivalPlayout::ArrivalPlayout(const brenvo::rtp::PlayoutConfig& config, Sink sink)
    : buffer_(config), payload_type_(config.payload_type), sink_(std::move(sink)) {
    if (config.mode != BRENVO_RTP_BY_ARRIVAL) throw std::invalid_argument("ArrivalPlayout: a playout by arrival");
    block_.reserve(kBlockFrames * BRENVO_FRAME_SAMPLES);
}

int ArrivalPlayout::push(const unsigned char* data, std::size_t size, std::int64_t arrival_us) {
    // A clock that steps back does not take the stream back with it.
    if (clock_set_ && arrival_us < last_arrival_us_) arrival_us = last_arrival_us_;
    last_arrival_us_ = arrival_us;
    if (!clock_set_) {
        // The clock starts with the stream: RTCP, other payload types and
        // damaged packets before its first packet only count.
        brenvo::rtp::Packet packet;
        clock_set_ = brenvo::rtp::parse(brenvo::View<const unsigned char>(data, size), packet, payload_type_) ==
                     BRENVO_RTP_OK;
        clock_us_ = arrival_us;
    }
    while (clock_set_ && clock_us_ < arrival_us) pull();
    flush();
    return buffer_.push(brenvo::View<const unsigned char>(data, size), arrival_us);
}

void ArrivalPlayout::finish() {
    buffer_.finish();
    while (!ended_) pull();
    flush();
}

void ArrivalPlayout::flush() {
    if (!block_.empty()) sink_(block_.data(), block_.size());
    block_.clear();
}

void ArrivalPlayout::pull() {
    brenvo::rtp::Decision decision;
    const int status = buffer_.pull(clock_us_, decision);
    clock_us_ += kTickUs;
    if (status == BRENVO_RTP_END) {
        ended_ = true;
        return;
    }
    (decision.kind == BRENVO_RTP_SPEECH ? played_.speech : decision.kind == BRENVO_RTP_LOST ? played_.lost
                                                                                             : played_.silence)++;
    if (block_.size() == kBlockFrames * BRENVO_FRAME_SAMPLES) flush();
    const std::size_t at = block_.size();
    block_.resize(at + BRENVO_FRAME_SAMPLES);
    brenvo::rtp::render(decoder_, decision, brenvo::View<short>(block_.data() + at, BRENVO_FRAME_SAMPLES));
}

}  // namespace brenvo_tool
