// The depacketizer on arbitrary bytes, as the payload type 18 and as the
// packet's own payload type. Whatever the status, nothing is read outside
// the input (the sanitizers watch); a packet read as well-formed must
// describe bytes that are inside it and add up.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "brenvo_rtp.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void parse_as(const unsigned char* data, size_t size, int payload_type) {
    BrenvoRtpPacket p;
    const int status = Brenvo_rtp_parse(data, size, payload_type, &p);
    check(status == BRENVO_RTP_OK || BRENVO_RTP_IS_MALFORMED(status) || status == BRENVO_RTP_RTCP ||
          status == BRENVO_RTP_OTHER_PAYLOAD_TYPE);
    check(*Brenvo_rtp_status_text(status) != '\0');
    if (status != BRENVO_RTP_OK && status != BRENVO_RTP_OTHER_PAYLOAD_TYPE) return;
    check(p.csrc_count >= 0 && p.csrc_count <= 15);
    check(p.payload_offset == 12 + 4u * static_cast<size_t>(p.csrc_count) + (p.extension ? 4 + p.extension_size : 0));
    check(p.payload_offset + p.payload_size + p.padding_size == size);
    if (p.extension) check(p.extension_offset + p.extension_size == p.payload_offset);
    if (status == BRENVO_RTP_OK) {
        check(p.payload_type == payload_type);
        check(10u * static_cast<size_t>(p.speech_frames) + 2u * static_cast<size_t>(p.sid) == p.payload_size);
        check(p.speech_frames + p.sid <= BRENVO_RTP_MAX_FRAMES);
    } else {
        check(p.payload_type != payload_type && p.speech_frames == 0 && p.sid == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so a read one past the end is a sanitizer report.
    std::unique_ptr<unsigned char[]> exact(new unsigned char[size ? size : 1]);
    if (size) std::memcpy(exact.get(), data, size);
    parse_as(exact.get(), size, BRENVO_RTP_PAYLOAD_TYPE);
    if (size >= 2) parse_as(exact.get(), size, exact[1] & 0x7F);
    return 0;
}
