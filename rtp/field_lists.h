// The RTP layer's result structs as flat lists of numbers, in the order of
// their declarations in brenvo_rtp.h, for bindings that hand results on as
// arrays (the WebAssembly module) and for the tests that compare such a
// binding with this build. put(double) takes each value: every field is
// exact in a double (32-bit values, counts below 2^53, the jitter).
#ifndef BRENVO_RTP_FIELD_LISTS_H
#define BRENVO_RTP_FIELD_LISTS_H

#include <cstdint>

#include "brenvo_rtp.h"

namespace brenvo::rtp {

// 30 values: marker, payload type, sequence number, timestamp, SSRC, CSRC
// count, the 15 CSRC places, extension, its profile, offset and size,
// padding size, payload offset and size, speech frames, SID.
constexpr int kPacketFields = 30;
template <class Put>
void packet_fields(const BrenvoRtpPacket& p, Put&& put) {
    put(p.marker), put(p.payload_type), put(p.sequence), put(p.timestamp), put(p.ssrc), put(p.csrc_count);
    for (std::uint32_t c : p.csrc) put(c);
    put(p.extension), put(p.extension_profile), put(static_cast<double>(p.extension_offset));
    put(static_cast<double>(p.extension_size)), put(static_cast<double>(p.padding_size));
    put(static_cast<double>(p.payload_offset)), put(static_cast<double>(p.payload_size));
    put(p.speech_frames), put(p.sid);
}

// 14 values: kind, fade, SID, timestamp, the frame's 10 bytes.
constexpr int kDecisionFields = 14;
template <class Put>
void decision_fields(const BrenvoRtpDecision& d, Put&& put) {
    put(d.kind), put(d.fade), put(d.sid), put(d.timestamp);
    for (unsigned char b : d.frame) put(b);
}

// 29 values: BrenvoRtpStats's fields.
constexpr int kStatsFields = 29;
template <class Put>
void stats_fields(const BrenvoRtpStats& s, Put&& put) {
    auto n = [](std::uint64_t v) { return static_cast<double>(v); };
    put(s.ssrc), put(n(s.packets)), put(n(s.expected)), put(n(s.received)), put(static_cast<double>(s.lost));
    put(s.extended_max_sequence), put(s.jitter), put(s.max_jitter), put(s.mean_jitter);
    put(n(s.malformed)), put(n(s.rtcp)), put(n(s.other_payload_type)), put(n(s.duplicates)), put(n(s.reordered));
    put(n(s.late)), put(n(s.sequence_jumps)), put(n(s.overflow)), put(n(s.empty)), put(n(s.ssrc_changes));
    put(n(s.talkspurts)), put(n(s.speech_frames)), put(n(s.sid_frames)), put(s.frames_per_packet);
    put(s.max_frames_per_packet), put(s.max_delta_ms), put(n(s.played_speech)), put(n(s.played_lost));
    put(n(s.played_silence)), put(s.delay_ms);
}

}  // namespace brenvo::rtp

#endif
