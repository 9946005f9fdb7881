#include "arrival_playout.h"

#include <stdexcept>

namespace brenvo_tool {

namespace {

constexpr std::int64_t kTickUs = 10000;

}  // namespace

ArrivalPlayout::ArrivalPlayout(const brenvo::rtp::PlayoutConfig& config)
    : buffer_(config), payload_type_(config.payload_type) {
    if (config.mode != BRENVO_RTP_BY_ARRIVAL) throw std::invalid_argument("ArrivalPlayout: a playout by arrival");
}

int ArrivalPlayout::push(const unsigned char* data, std::size_t size, std::int64_t arrival_us,
                         std::vector<std::int16_t>& out) {
    if (!clock_set_) {
        // The clock starts with the stream: RTCP, other payload types and
        // damaged packets before its first packet only count.
        brenvo::rtp::Packet packet;
        clock_set_ = brenvo::rtp::parse(brenvo::View<const unsigned char>(data, size), packet, payload_type_) ==
                     BRENVO_RTP_OK;
        clock_us_ = arrival_us;
    }
    while (clock_set_ && clock_us_ < arrival_us) pull(out);
    return buffer_.push(brenvo::View<const unsigned char>(data, size), arrival_us);
}

void ArrivalPlayout::finish(std::vector<std::int16_t>& out) {
    buffer_.finish();
    while (!ended_) pull(out);
}

void ArrivalPlayout::pull(std::vector<std::int16_t>& out) {
    brenvo::rtp::Decision decision;
    const int status = buffer_.pull(clock_us_, decision);
    clock_us_ += kTickUs;
    if (status == BRENVO_RTP_END) {
        ended_ = true;
        return;
    }
    if (!started_ && decision.kind == BRENVO_RTP_SILENCE) return;
    started_ = true;
    (decision.kind == BRENVO_RTP_SPEECH ? played_.speech : decision.kind == BRENVO_RTP_LOST ? played_.lost
                                                                                             : played_.silence)++;
    const std::size_t at = out.size();
    out.resize(at + BRENVO_FRAME_SAMPLES);
    brenvo::rtp::render(decoder_, decision, brenvo::View<short>(out.data() + at, BRENVO_FRAME_SAMPLES));
}

}  // namespace brenvo_tool
