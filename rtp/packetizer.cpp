/*
 * Gathers speech and SID frames, one frame time per call, and emits them as an RTP packet once it
 * is full, a SID frame closes it or silence follows. add and flush decide whether a packet is due
 * and fits the caller's buffer; write builds it and resets the payload state. The timestamp moves
 * on for each accepted frame time, silence included, the sequence number only per packet.
 */
#include "packetizer.h"

#include <cstring>

namespace brenvo::rtp {

namespace {

void put16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

void put32(unsigned char* p, std::uint32_t v) {
    put16(p, static_cast<std::uint16_t>(v >> 16));
    put16(p + 2, static_cast<std::uint16_t>(v));
}

}  // namespace

const char* packetizer_config_problem(const BrenvoRtpPacketizerConfig& config) {
    if (config.ptime_ms < 10 || config.ptime_ms > 10 * BRENVO_RTP_MAX_FRAMES || config.ptime_ms % 10 != 0)
        return "ptime_ms must be from 10 to 200, a multiple of 10";
    if (config.payload_type < 0 || config.payload_type > 127) return "payload_type must be from 0 to 127";
    if ((config.given & ~(BRENVO_RTP_GIVEN_SSRC | BRENVO_RTP_GIVEN_SEQUENCE | BRENVO_RTP_GIVEN_TIMESTAMP)) != 0)
        return "given has flags other than BRENVO_RTP_GIVEN_*";
    return nullptr;
}

PacketAssembler::PacketAssembler(const BrenvoRtpPacketizerConfig& config, std::uint32_t ssrc,
                                 std::uint16_t first_sequence, std::uint32_t first_timestamp)
    : payload_type_(config.payload_type), frames_per_packet_(static_cast<int>(config.ptime_ms / 10)) {
    info_.ssrc = ssrc;
    info_.first_sequence = info_.next_sequence = first_sequence;
    info_.first_timestamp = info_.next_timestamp = first_timestamp;
}

void PacketAssembler::write(unsigned char* packet, std::size_t& size) {
    packet[0] = 0x80;  // V=2, no padding, extension or CSRCs
    packet[1] = static_cast<unsigned char>(((has_speech_ && talkspurt_start_) ? 0x80 : 0) | payload_type_);
    put16(packet + 2, info_.next_sequence);
    put32(packet + 4, packet_timestamp_);
    put32(packet + 8, info_.ssrc);
    std::memcpy(packet + BRENVO_RTP_HEADER_BYTES, payload_, payload_bytes_);
    size = packet_bytes();
    // A packet holding only a SID frame goes out without the marker and leaves the flag set for
    // the first one with speech.
    if (has_speech_) talkspurt_start_ = false;
    info_.next_sequence++;
    info_.packets++;
    info_.payload_bytes += payload_bytes_;
    payload_bytes_ = 0;
    frames_ = 0;
    has_speech_ = false;
}

int PacketAssembler::add(int kind, const unsigned char* frame, unsigned char* packet, std::size_t capacity,
                         std::size_t& size) {
    size = 0;
    // Whether this frame time completes a packet, and how long it is then:
    // checked before anything changes, so a refused call changes nothing.
    std::size_t bytes = 0;
    bool sends = false;
    if (kind == BRENVO_RTP_SILENCE) {
        // Silence adds no bytes but closes a partly filled packet: its frames share one timestamp
        // and must be contiguous in time.
        sends = frames_ > 0;
        bytes = packet_bytes();
    } else {
        const std::size_t frame_bytes = kind == BRENVO_RTP_SPEECH ? BRENVO_FRAME_BYTES : BRENVO_RTP_SID_BYTES;
        // The shorter SID frame can only come last in a payload. With ptime_ms 20, the second
        // speech frame sends 12 + 2 * 10 = 32 bytes.
        sends = kind == BRENVO_RTP_SID || frames_ + 1 == frames_per_packet_;
        bytes = packet_bytes() + frame_bytes;
    }
    if (sends && capacity < bytes) return BRENVO_RTP_ERR_ROOM;

    if (kind == BRENVO_RTP_SILENCE) {
        if (sends) write(packet, size);
        talkspurt_start_ = true;
    } else {
        // Taken at the first frame, since next_timestamp has moved on by the time a longer packet
        // is written.
        if (frames_ == 0) packet_timestamp_ = info_.next_timestamp;
        const std::size_t frame_bytes = kind == BRENVO_RTP_SPEECH ? BRENVO_FRAME_BYTES : BRENVO_RTP_SID_BYTES;
        std::memcpy(payload_ + payload_bytes_, frame, frame_bytes);
        payload_bytes_ += frame_bytes;
        frames_++;
        has_speech_ = has_speech_ || kind == BRENVO_RTP_SPEECH;
        if (sends) write(packet, size);
        // Must follow write, which clears the flag if the packet also held speech.
        if (kind == BRENVO_RTP_SID) talkspurt_start_ = true;
    }
    info_.next_timestamp += BRENVO_RTP_FRAME_TICKS;
    return BRENVO_RTP_OK;
}

// Uses up no frame time and does not end the talkspurt. Without room the frames stay waiting, so
// the call can be repeated with a larger buffer.
int PacketAssembler::flush(unsigned char* packet, std::size_t capacity, std::size_t& size) {
    size = 0;
    if (frames_ == 0) return BRENVO_RTP_OK;
    if (capacity < packet_bytes()) return BRENVO_RTP_ERR_ROOM;
    write(packet, size);
    return BRENVO_RTP_OK;
}

}  // namespace brenvo::rtp
