#include "packet_parser.h"

#include <cstdint>
#include <cstring>

namespace brenvo::rtp {

namespace {

std::uint16_t read16(const unsigned char* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

std::uint32_t read32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

int parse_packet(const unsigned char* data, std::size_t size, int payload_type, BrenvoRtpPacket& packet) noexcept {
    std::memset(&packet, 0, sizeof packet);
    if (size < BRENVO_RTP_HEADER_BYTES) return BRENVO_RTP_SHORT_HEADER;
    if ((data[0] >> 6) != 2) return BRENVO_RTP_BAD_VERSION;
    // RTCP multiplexed on the same port: packet types 192-223 sit where the
    // marker bit and the payload type are (RFC 5761 section 4).
    if (data[1] >= 192 && data[1] <= 223) return BRENVO_RTP_RTCP;

    const bool has_padding = (data[0] & 0x20) != 0;
    packet.extension = (data[0] >> 4) & 1;
    packet.csrc_count = data[0] & 0x0F;
    packet.marker = data[1] >> 7;
    packet.payload_type = data[1] & 0x7F;
    packet.sequence = read16(data + 2);
    packet.timestamp = read32(data + 4);
    packet.ssrc = read32(data + 8);

    // Every offset below is compared with size before it is read, and grows
    // by at most 4 + 4 * 65535 from a value <= size: no overflow.
    std::size_t offset = BRENVO_RTP_HEADER_BYTES;
    if (size - offset < 4u * static_cast<std::size_t>(packet.csrc_count)) return BRENVO_RTP_SHORT_CSRC_LIST;
    for (int i = 0; i < packet.csrc_count; i++, offset += 4) packet.csrc[i] = read32(data + offset);

    if (packet.extension) {
        if (size - offset < 4) return BRENVO_RTP_SHORT_EXTENSION;
        packet.extension_profile = read16(data + offset);
        const std::size_t words = read16(data + offset + 2);
        offset += 4;
        if (size - offset < 4 * words) return BRENVO_RTP_EXTENSION_OVERRUN;
        packet.extension_offset = offset;
        packet.extension_size = 4 * words;
        offset += 4 * words;
    }

    std::size_t end = size;
    if (has_padding) {
        // The last byte counts the padding, itself included (RFC 3550 5.1).
        const std::size_t count = data[size - 1];
        if (count == 0) return BRENVO_RTP_ZERO_PADDING;
        if (count > size - offset) return BRENVO_RTP_PADDING_OVERRUN;
        packet.padding_size = count;
        end -= count;
    }
    packet.payload_offset = offset;
    packet.payload_size = end - offset;

    if (packet.payload_type != payload_type) return BRENVO_RTP_OTHER_PAYLOAD_TYPE;
    const std::size_t rest = packet.payload_size % BRENVO_FRAME_BYTES;
    if (rest != 0 && rest != BRENVO_RTP_SID_BYTES) return BRENVO_RTP_BAD_PAYLOAD_LENGTH;
    const std::size_t speech = packet.payload_size / BRENVO_FRAME_BYTES;
    // A SID frame is a frame time too: at most 20 frame times in all.
    if (speech + (rest != 0) > BRENVO_RTP_MAX_FRAMES) return BRENVO_RTP_TOO_MANY_FRAMES;
    packet.speech_frames = static_cast<int>(speech);
    packet.sid = rest != 0;
    return BRENVO_RTP_OK;
}

}  // namespace brenvo::rtp
