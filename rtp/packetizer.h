// Frames into RTP packets: one call per 10 ms frame time, at most one packet
// out per call (RFC 3550 section 5.1, RFC 3551 sections 4.1 and 4.5.6).
#ifndef BRENVO_RTP_PACKETIZER_H
#define BRENVO_RTP_PACKETIZER_H

#include <cstddef>
#include <cstdint>

#include "brenvo_rtp.h"

namespace brenvo::rtp {

// What is out of range in the settings (random values aside), in their
// field names, or nullptr when they are valid.
const char* packetizer_config_problem(const BrenvoRtpPacketizerConfig& config);
inline bool valid_packetizer_config(const BrenvoRtpPacketizerConfig& config) {
    return packetizer_config_problem(config) == nullptr;
}

// Named apart from brenvo_rtp.hpp's Packetizer, which wraps a handle to one
// of these: two classes of one name in one program would share their inline
// members' symbols, and the linker would keep one set for both.
class PacketAssembler {
public:
    // The config is valid; the SSRC, first sequence number and first
    // timestamp as drawn or given.
    PacketAssembler(const BrenvoRtpPacketizerConfig& config, std::uint32_t ssrc, std::uint16_t first_sequence,
                    std::uint32_t first_timestamp);

    // Brenvo_rtp_packetize without the argument checks (a known kind; frame
    // not null for speech and SID; size not null).
    int add(int kind, const unsigned char* frame, unsigned char* packet, std::size_t capacity, std::size_t& size);
    int flush(unsigned char* packet, std::size_t capacity, std::size_t& size);
    BrenvoRtpPacketizerInfo info() const { return info_; }

private:
    std::size_t packet_bytes() const { return BRENVO_RTP_HEADER_BYTES + payload_bytes_; }
    // Writes the frames waiting as one packet and starts a new one.
    void write(unsigned char* packet, std::size_t& size);

    int payload_type_;
    int frames_per_packet_;
    BrenvoRtpPacketizerInfo info_{};
    unsigned char payload_[BRENVO_RTP_MAX_FRAMES * BRENVO_FRAME_BYTES];
    std::size_t payload_bytes_ = 0;
    int frames_ = 0;                 // frame times in the packet being filled
    std::uint32_t packet_timestamp_ = 0;
    bool has_speech_ = false;        // the packet being filled holds a speech frame
    bool talkspurt_start_ = true;    // the next packet with speech starts a talkspurt
};

}  // namespace brenvo::rtp

#endif
