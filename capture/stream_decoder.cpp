#include "stream_decoder.h"

namespace brenvo::capture {

namespace {

rtp::PlayoutConfig playout_config(const Options& options, int payload_type) {
    rtp::PlayoutConfig config = rtp::playout_defaults(
        options.playout == Playout::JitterBuffer ? BRENVO_RTP_BY_ARRIVAL : BRENVO_RTP_BY_TIMESTAMP);
    config.payload_type = payload_type;
    if (options.playout == Playout::JitterBuffer) {
        config.delay_ms = options.jitter_ms;
        config.adaptive = options.adaptive ? 1 : 0;
        if (options.adaptive) {
            if (config.min_delay_ms > config.delay_ms) config.min_delay_ms = config.delay_ms;
            if (config.max_delay_ms < config.delay_ms) config.max_delay_ms = config.delay_ms;
        }
    }
    return config;
}

}  // namespace

StreamDecoder::StreamDecoder(const Options& options, StreamReport& report, Sink& sink)
    : report_(report), sink_(sink) {
    const rtp::PlayoutConfig config = playout_config(options, report.payload_type);
    if (options.playout == Playout::JitterBuffer)
        by_arrival_.emplace(config);
    else
        by_timestamp_.emplace(config);
}

void StreamDecoder::push(const std::uint8_t* data, std::size_t size, std::int64_t arrival_us) {
    // A capture's clock that steps back (merged files, a clock set back)
    // does not take the stream back with it.
    if (started_ && arrival_us < last_arrival_us_) arrival_us = last_arrival_us_;
    if (!started_) {
        started_ = true;
        first_arrival_us_ = arrival_us;
        report_.first_packet_us = arrival_us;
    }
    // The first packet of the payload type gives the timestamp that the
    // first decision is placed against (by timestamp).
    if (!have_first_timestamp_) {
        BrenvoRtpPacket packet;
        if (rtp::parse(View<const unsigned char>(data, size), packet, report_.payload_type) == BRENVO_RTP_OK) {
            have_first_timestamp_ = true;
            first_packet_timestamp_ = packet.timestamp;
            first_arrival_us_ = arrival_us;
        }
    }
    last_arrival_us_ = arrival_us;
    report_.last_packet_us = arrival_us;
    const View<const unsigned char> packet(data, size);
    if (by_arrival_) {
        by_arrival_->push(packet, arrival_us,
                          [this](const BrenvoRtpDecision& decision, std::int64_t tick_us) { play(decision, tick_us); });
        return;
    }
    by_timestamp_->push(packet, arrival_us);
    pull_ready();
}

void StreamDecoder::pull_ready() {
    BrenvoRtpDecision decision;
    while (by_timestamp_->pull(0, decision) == BRENVO_RTP_OK) play(decision, 0);
}

void StreamDecoder::play(const BrenvoRtpDecision& decision, std::int64_t clock_us) {
    if (!playing_) {
        playing_ = true;
        report_.first_timestamp = decision.timestamp;
        if (by_arrival_) {
            report_.start_us = clock_us;
        } else {
            // The capture time its first frame would have had, arriving as the first packet did.
            const auto ahead = static_cast<std::int32_t>(first_packet_timestamp_ - decision.timestamp);
            report_.start_us = first_arrival_us_ - std::int64_t{ahead} * 125;
        }
    }
    brenvo::rtp::render(decoder_, decision, View<short>(pending_ + pending_size_, BRENVO_FRAME_SAMPLES));
    pending_size_ += BRENVO_FRAME_SAMPLES;
    if (pending_size_ == kChunk) flush();
}

void StreamDecoder::flush() {
    if (pending_size_ == 0) return;
    const std::size_t n = pending_size_;
    pending_size_ = 0;
    report_.samples += n;
    sink_.samples(report_, pending_, n);
}

void StreamDecoder::finish() {
    if (by_arrival_) {
        by_arrival_->finish([this](const BrenvoRtpDecision& decision, std::int64_t tick_us) { play(decision, tick_us); });
    } else {
        by_timestamp_->finish();
        pull_ready();
    }
    flush();
    report_.stats = by_arrival_ ? by_arrival_->stats() : by_timestamp_->stats();
    report_.finished = true;
}

}  // namespace brenvo::capture
