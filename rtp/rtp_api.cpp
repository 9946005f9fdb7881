// The C functions of brenvo_rtp.h: argument and handle checks, then the
// objects. Handles live in this library's own registry (see
// interface/handle_registry.h), tagged with their kind. No exception leaves
// these functions.
#include <new>
#include <random>

#include "brenvo_rtp.h"
#include "handle_registry.h"
#include "packet_parser.h"
#include "packetizer.h"
#include "playout_buffer.h"

using brenvo::HandleRegistry;
using brenvo::HandleTag;
using brenvo::rtp::PacketAssembler;
using brenvo::rtp::StreamPlayout;

namespace {

// Needs no definition, since it is used just as the type argument that selects this library's
// registry.
struct RtpLibrary;

HandleRegistry& registry() { return HandleRegistry::of<RtpLibrary>(); }

// Yields null when the registry finds no packetizer under the handle, and the callers turn that
// into BRENVO_RTP_ERR_HANDLE.
PacketAssembler* packetizer_of(unsigned long handle) {
    return registry().find<PacketAssembler>(handle, HandleTag::kRtpPacketizer);
}

StreamPlayout* playout_of(unsigned long handle) {
    return registry().find<StreamPlayout>(handle, HandleTag::kRtpPlayout);
}

// The SSRC, first sequence number and first timestamp, given or drawn from
// the system's random source; false when there is none.
bool initial_values(const BrenvoRtpPacketizerConfig& config, std::uint32_t& ssrc, std::uint16_t& sequence,
                    std::uint32_t& timestamp) noexcept {
    // The configured values are copied first and the draws below overwrite those whose given bit
    // is clear. A value set in the config without its bit is therefore ignored.
    ssrc = config.ssrc;
    sequence = config.first_sequence;
    timestamp = config.first_timestamp;
    // With all three bits set the random source is never opened, so a fully specified packetizer
    // can be created even on a system that has none. With one bit missing, only that value is
    // drawn.
    if ((config.given & (BRENVO_RTP_GIVEN_SSRC | BRENVO_RTP_GIVEN_SEQUENCE | BRENVO_RTP_GIVEN_TIMESTAMP)) ==
        (BRENVO_RTP_GIVEN_SSRC | BRENVO_RTP_GIVEN_SEQUENCE | BRENVO_RTP_GIVEN_TIMESTAMP))
        return true;
    // The function is noexcept, so an exception from opening the device or from a draw has to be
    // caught here; escaping, it would terminate the process.
    try {
        std::random_device random;
        // Default constructed, the distribution covers the whole range of the type, 0 to
        // 4294967295.
        std::uniform_int_distribution<std::uint32_t> draw;
        if (!(config.given & BRENVO_RTP_GIVEN_SSRC)) ssrc = draw(random);
        // The cast keeps the low 16 bits of the draw, for example 65537 becomes 1. As 65536
        // divides the range evenly, each sequence number stays equally likely.
        if (!(config.given & BRENVO_RTP_GIVEN_SEQUENCE)) sequence = static_cast<std::uint16_t>(draw(random));
        if (!(config.given & BRENVO_RTP_GIVEN_TIMESTAMP)) timestamp = draw(random);
        return true;
    } catch (...) {  // std::random_device has no source here
        // Some outputs may already hold drawn values at this point, so the caller must not use
        // them after false.
        return false;
    }
}

}  // namespace

extern "C" {

// Returns string literals, which live as long as the program: the caller must not free or change
// them. An unlisted code still gets a text, not null.
const char* Brenvo_rtp_status_text(int status) {
    switch (status) {
        case BRENVO_RTP_OK: return "ok";
        case BRENVO_RTP_ERR_ARGUMENT: return "a null pointer or an argument out of range";
        case BRENVO_RTP_ERR_HANDLE: return "not a live handle of this kind";
        case BRENVO_RTP_ERR_CONFIG: return "a setting out of range";
        case BRENVO_RTP_ERR_MEMORY: return "out of memory";
        case BRENVO_RTP_ERR_RANDOM: return "no source of random numbers";
        case BRENVO_RTP_ERR_ROOM: return "the output buffer is too small for the packet";
        case BRENVO_RTP_ERR_FINISHED: return "a packet pushed after the end of the stream";
        case BRENVO_RTP_SHORT_HEADER: return "shorter than the 12-byte RTP header";
        case BRENVO_RTP_BAD_VERSION: return "not RTP version 2";
        case BRENVO_RTP_SHORT_CSRC_LIST: return "the CSRC list runs past the end of the packet";
        case BRENVO_RTP_SHORT_EXTENSION: return "the header extension's header runs past the end of the packet";
        case BRENVO_RTP_EXTENSION_OVERRUN: return "the header extension's length runs past the end of the packet";
        case BRENVO_RTP_ZERO_PADDING: return "a padding count of 0";
        case BRENVO_RTP_PADDING_OVERRUN: return "a padding count larger than the payload";
        case BRENVO_RTP_BAD_PAYLOAD_LENGTH: return "a payload length that is not 10 n or 10 n + 2 bytes";
        case BRENVO_RTP_TOO_MANY_FRAMES: return "more than 20 frames (200 ms) in one packet";
        case BRENVO_RTP_RTCP: return "an RTCP packet";
        case BRENVO_RTP_OTHER_PAYLOAD_TYPE: return "another payload type";
        case BRENVO_RTP_DUPLICATE: return "a duplicate";
        case BRENVO_RTP_LATE: return "late: frames came after their playout";
        case BRENVO_RTP_SEQUENCE_JUMP: return "a sequence number jump, held back until confirmed";
        case BRENVO_RTP_OVERFLOW: return "frames beyond what the playout buffer holds";
        case BRENVO_RTP_NOT_READY: return "not ready: the next frame is not known yet";
        case BRENVO_RTP_END: return "the end of the stream";
        default: return "unknown status";
    }
}

int Brenvo_rtp_parse(const unsigned char* data, size_t size, int payload_type, BrenvoRtpPacket* packet) {
    // A null pointer is accepted together with size 0, so an empty datagram gets its status from
    // the parser rather than an argument error. The payload type is a 7-bit field, hence the limit
    // of 127.
    if ((data == nullptr && size != 0) || packet == nullptr || payload_type < 0 || payload_type > 127)
        return BRENVO_RTP_ERR_ARGUMENT;
    return brenvo::rtp::parse_packet(data, size, payload_type, *packet);
}

// ---- PacketAssembler ----

void Brenvo_rtp_packetizer_defaults(BrenvoRtpPacketizerConfig* config) {
    if (config == nullptr) return;
    *config = BrenvoRtpPacketizerConfig{};
    // The fields not set here stay zero from the line above. The given bits are among them, so by
    // default the SSRC, sequence number and timestamp are all drawn at random.
    config->ptime_ms = 20;
    config->payload_type = BRENVO_RTP_PAYLOAD_TYPE;
}

int Brenvo_rtp_init_packetizer(const BrenvoRtpPacketizerConfig* config, unsigned long* handle) {
    if (config == nullptr || handle == nullptr) return BRENVO_RTP_ERR_ARGUMENT;
    *handle = 0;
    // The handle was zeroed before this check, so each failure from here on leaves the caller with
    // 0, the value that stands for no handle. The config is checked before random numbers are
    // spent on it.
    if (!brenvo::rtp::valid_packetizer_config(*config)) return BRENVO_RTP_ERR_CONFIG;
    std::uint32_t ssrc, timestamp;
    std::uint16_t sequence;
    if (!initial_values(*config, ssrc, sequence, timestamp)) return BRENVO_RTP_ERR_RANDOM;
    *handle = registry().create<PacketAssembler>(HandleTag::kRtpPacketizer, *config, ssrc, sequence, timestamp);
    // The registry reports a failed creation as handle 0 instead of throwing, and that is passed
    // on as out of memory.
    return *handle != 0 ? BRENVO_RTP_OK : BRENVO_RTP_ERR_MEMORY;
}

int Brenvo_rtp_packetize(unsigned long handle, int kind, const unsigned char* frame, unsigned char* packet,
                         size_t capacity, size_t* size) {
    if (packet == nullptr || size == nullptr) return BRENVO_RTP_ERR_ARGUMENT;
    // A lost frame is a decision of the playout side and cannot be sent, so BRENVO_RTP_LOST is
    // refused here along with unknown kinds.
    if (kind != BRENVO_RTP_SPEECH && kind != BRENVO_RTP_SID && kind != BRENVO_RTP_SILENCE)
        return BRENVO_RTP_ERR_ARGUMENT;
    // Silence carries no frame data, so the frame pointer may be null for that kind alone.
    if (kind != BRENVO_RTP_SILENCE && frame == nullptr) return BRENVO_RTP_ERR_ARGUMENT;
    PacketAssembler* const packetizer = packetizer_of(handle);
    if (packetizer == nullptr) return BRENVO_RTP_ERR_HANDLE;
    return packetizer->add(kind, frame, packet, capacity, *size);
}

// Takes no frame: it asks the packetizer for what it still holds, under the same rules for packet,
// capacity and size as Brenvo_rtp_packetize.
int Brenvo_rtp_packetizer_flush(unsigned long handle, unsigned char* packet, size_t capacity, size_t* size) {
    if (packet == nullptr || size == nullptr) return BRENVO_RTP_ERR_ARGUMENT;
    PacketAssembler* const packetizer = packetizer_of(handle);
    if (packetizer == nullptr) return BRENVO_RTP_ERR_HANDLE;
    return packetizer->flush(packet, capacity, *size);
}

int Brenvo_rtp_packetizer_info(unsigned long handle, BrenvoRtpPacketizerInfo* info) {
    if (info == nullptr) return BRENVO_RTP_ERR_ARGUMENT;
    PacketAssembler* const packetizer = packetizer_of(handle);
    if (packetizer == nullptr) return BRENVO_RTP_ERR_HANDLE;
    *info = packetizer->info();
    return BRENVO_RTP_OK;
}

int Brenvo_rtp_release_packetizer(unsigned long handle) {
    // The tag is checked here as well, so passing a playout handle gives BRENVO_RTP_ERR_HANDLE and
    // does not destroy the playout.
    return registry().destroy<PacketAssembler>(handle, HandleTag::kRtpPacketizer) ? BRENVO_RTP_OK : BRENVO_RTP_ERR_HANDLE;
}

// ---- Playout buffer ----

void Brenvo_rtp_playout_defaults(BrenvoRtpPlayoutConfig* config, int mode) {
    if (config == nullptr) return;
    *config = BrenvoRtpPlayoutConfig{};
    // An unknown mode falls back to playout by arrival, because a void function cannot report it.
    // The lines below test the stored mode, not the argument, so they follow the fallback.
    config->mode = mode == BRENVO_RTP_BY_TIMESTAMP ? BRENVO_RTP_BY_TIMESTAMP : BRENVO_RTP_BY_ARRIVAL;
    config->payload_type = BRENVO_RTP_PAYLOAD_TYPE;
    // By timestamp the delay is 1000 ms, by arrival 60 ms, which lies between the minimum of 20
    // and the maximum of 500 set next.
    config->delay_ms = config->mode == BRENVO_RTP_BY_TIMESTAMP ? 1000 : 60;
    config->min_delay_ms = 20;
    config->max_delay_ms = 500;
    config->max_gap_ms = 3000;
    config->max_conceal_ms = config->mode == BRENVO_RTP_BY_TIMESTAMP ? 3000 : 200;
}

int Brenvo_rtp_init_playout(const BrenvoRtpPlayoutConfig* config, unsigned long* handle) {
    if (config == nullptr || handle == nullptr) return BRENVO_RTP_ERR_ARGUMENT;
    *handle = 0;
    // Settings are rejected before anything is created, so BRENVO_RTP_ERR_CONFIG comes with a
    // handle of 0 and nothing to release.
    if (!brenvo::rtp::valid_playout_config(*config)) return BRENVO_RTP_ERR_CONFIG;
    *handle = registry().create<StreamPlayout>(HandleTag::kRtpPlayout, *config);
    return *handle != 0 ? BRENVO_RTP_OK : BRENVO_RTP_ERR_MEMORY;
}

int Brenvo_rtp_playout_push(unsigned long handle, const unsigned char* data, size_t size, int64_t arrival_us) {
    if (data == nullptr && size != 0) return BRENVO_RTP_ERR_ARGUMENT;
    StreamPlayout* const playout = playout_of(handle);
    if (playout == nullptr) return BRENVO_RTP_ERR_HANDLE;
    // The result is the packet's own status, so codes such as a duplicate or a late packet come
    // back here too and do not mean that the call failed.
    return playout->push(data, size, arrival_us);
}

int Brenvo_rtp_playout_pull(unsigned long handle, int64_t now_us, BrenvoRtpDecision* decision) {
    if (decision == nullptr) return BRENVO_RTP_ERR_ARGUMENT;
    StreamPlayout* const playout = playout_of(handle);
    if (playout == nullptr) return BRENVO_RTP_ERR_HANDLE;
    // The decision is meant to be used when the status is BRENVO_RTP_OK; not ready and end of
    // stream also arrive through this return value.
    return playout->pull(now_us, *decision);
}

int Brenvo_rtp_playout_finish(unsigned long handle) {
    StreamPlayout* const playout = playout_of(handle);
    if (playout == nullptr) return BRENVO_RTP_ERR_HANDLE;
    // Ends the input only. The handle stays live, so the buffered frames can still be pulled and
    // the statistics read until the playout is released.
    playout->finish();
    return BRENVO_RTP_OK;
}

int Brenvo_rtp_playout_stats(unsigned long handle, BrenvoRtpStats* stats) {
    if (stats == nullptr) return BRENVO_RTP_ERR_ARGUMENT;
    StreamPlayout* const playout = playout_of(handle);
    if (playout == nullptr) return BRENVO_RTP_ERR_HANDLE;
    playout->stats(*stats);
    return BRENVO_RTP_OK;
}

int Brenvo_rtp_release_playout(unsigned long handle) {
    return registry().destroy<StreamPlayout>(handle, HandleTag::kRtpPlayout) ? BRENVO_RTP_OK : BRENVO_RTP_ERR_HANDLE;
}

}  // extern "C"
