/*
 * Hands each datagram to the playout clock, renders every decision it gives back as one frame
 * through the single decoder, and gathers the frames into a block for the sink. push and finish
 * both flush before they return, so a block never waits for the next packet.
 */
#include "arrival_playout.h"

#include <utility>

namespace brenvo_tool {

ArrivalPlayout::ArrivalPlayout(const brenvo::rtp::PlayoutConfig& config, Sink sink)
    : clock_(config), sink_(std::move(sink)) {
    block_.reserve(kBlockFrames * BRENVO_FRAME_SAMPLES);
}

int ArrivalPlayout::push(const unsigned char* data, std::size_t size, std::int64_t arrival_us) {
    const int status = clock_.push(brenvo::View<const unsigned char>(data, size), arrival_us,
                                   [this](const brenvo::rtp::Decision& decision, std::int64_t) { play(decision); });
    flush();
    return status;
}

void ArrivalPlayout::finish() {
    clock_.finish([this](const brenvo::rtp::Decision& decision, std::int64_t) { play(decision); });
    flush();
}

void ArrivalPlayout::flush() {
    if (!block_.empty()) sink_(block_.data(), block_.size());
    block_.clear();
}

void ArrivalPlayout::play(const brenvo::rtp::Decision& decision) {
    (decision.kind == BRENVO_RTP_SPEECH ? played_.speech : decision.kind == BRENVO_RTP_LOST ? played_.lost
                                                                                             : played_.silence)++;
    // A full block, 500 frames or 40,000 samples, goes out before the next frame is added, so
    // block_ never grows past what the constructor reserved.
    if (block_.size() == kBlockFrames * BRENVO_FRAME_SAMPLES) flush();
    const std::size_t at = block_.size();
    block_.resize(at + BRENVO_FRAME_SAMPLES);
    brenvo::rtp::render(decoder_, decision, brenvo::View<short>(block_.data() + at, BRENVO_FRAME_SAMPLES));
}

}  // namespace brenvo_tool
