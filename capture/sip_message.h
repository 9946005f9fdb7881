// SIP over UDP, read just far enough to find the media of this codec: the
// start line, Call-ID, the From tag, CSeq, and an SDP body (also inside a
// multipart body). SDP: each m=audio line's port and connection address
// (the media's c=, else the session's) and the payload types that are this
// codec there: static 18 unless an rtpmap says otherwise, and any whose
// rtpmap names G729 (any case) at 8000 Hz; with a=fmtp annexb=yes or no.
#ifndef BRENVO_CAPTURE_SIP_MESSAGE_H
#define BRENVO_CAPTURE_SIP_MESSAGE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "endpoint.h"

namespace brenvo::capture {

struct SdpCodec {
    int payload_type = 0;
    int annexb = -1;   // 1 annexb=yes, 0 annexb=no, -1 not said (which means yes)
};

// One m=audio line that offers this codec over plain RTP.
struct SdpMedia {
    Endpoint receive;               // where this side wants the media
    std::vector<SdpCodec> codecs;
};

struct SipMessage {
    bool request = false;
    std::string method;      // requests: INVITE, ACK, BYE...
    int status = 0;          // responses: 100-699
    std::string call_id;
    std::string from_tag;
    std::string cseq_method; // the method the CSeq names (what a response answers)
    std::vector<SdpMedia> media;
};

// True when payload is a SIP message (a request or a response) with a
// Call-ID; the rest of what it says is in out. Never reads past size.
bool parse_sip(const std::uint8_t* payload, std::size_t size, SipMessage& out);

// The SDP part: appends to media every m=audio line that offers this codec.
void parse_sdp(const char* text, std::size_t size, std::vector<SdpMedia>& media);

}  // namespace brenvo::capture

#endif
