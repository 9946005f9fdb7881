// The depacketizer: one RTP packet's bytes into its header fields and the
// places of its frames, with every malformed case its own status.
#ifndef BRENVO_RTP_PACKET_PARSER_H
#define BRENVO_RTP_PACKET_PARSER_H

#include <cstddef>

#include "brenvo_rtp.h"

namespace brenvo::rtp {

// Brenvo_rtp_parse without the argument checks: data holds size bytes,
// payload_type is 0-127. Reads only data[0..size).
int parse_packet(const unsigned char* data, std::size_t size, int payload_type, BrenvoRtpPacket& packet) noexcept;

}  // namespace brenvo::rtp

#endif
