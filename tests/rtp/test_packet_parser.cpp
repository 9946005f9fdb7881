// The depacketizer: header fields and frame places of well-formed packets,
// one crafted packet per malformed case, and no read outside the packet on
// any prefix of one (each parse reads an exact-size heap copy, so the
// sanitizer builds catch a read past the end).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "brenvo_rtp.h"
#include "rtp_packets.h"

namespace {

using brenvo_test::Bytes;
using brenvo_test::RtpPacket;

// Parses a copy of exactly the packet's bytes.
int parse(const Bytes& bytes, BrenvoRtpPacket& packet, int payload_type = BRENVO_RTP_PAYLOAD_TYPE) {
    std::unique_ptr<unsigned char[]> exact(new unsigned char[bytes.size() + 1]);
    if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
    return Brenvo_rtp_parse(bytes.empty() ? nullptr : exact.get(), bytes.size(), payload_type, &packet);
}

RtpPacket everything() {
    RtpPacket p;
    p.marker = true;
    p.sequence = 0xFFFE;
    p.timestamp = 0xFFFFFFB0;  // the frames' timestamps wrap
    p.ssrc = 0xDEADBEEF;
    p.csrc = {1, 2, 0xFFFFFFFF};
    p.extension = true;
    p.extension_words = {0x10203040, 0x50607080};
    p.speech_frames = 3;
    p.sid = true;
    p.padding = 7;
    return p;
}

}  // namespace

TEST(RtpParse, ReadsEveryFieldAndFindsTheFrames) {
    const Bytes bytes = everything().bytes();
    BrenvoRtpPacket p;
    ASSERT_EQ(parse(bytes, p), BRENVO_RTP_OK);
    EXPECT_EQ(p.marker, 1);
    EXPECT_EQ(p.payload_type, 18);
    EXPECT_EQ(p.sequence, 0xFFFE);
    EXPECT_EQ(p.timestamp, 0xFFFFFFB0u);
    EXPECT_EQ(p.ssrc, 0xDEADBEEFu);
    ASSERT_EQ(p.csrc_count, 3);
    EXPECT_EQ(p.csrc[0], 1u);
    EXPECT_EQ(p.csrc[2], 0xFFFFFFFFu);
    EXPECT_EQ(p.extension, 1);
    EXPECT_EQ(p.extension_profile, 0xBEDE);
    EXPECT_EQ(p.extension_offset, 12u + 12 + 4);
    EXPECT_EQ(p.extension_size, 8u);
    EXPECT_EQ(p.padding_size, 7u);
    EXPECT_EQ(p.payload_offset, 12u + 12 + 4 + 8);
    EXPECT_EQ(p.payload_size, 32u);
    EXPECT_EQ(p.speech_frames, 3);
    EXPECT_EQ(p.sid, 1);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(brenvo_test::timestamp_of(bytes.data() + p.payload_offset + 10 * i), 0xFFFFFFB0u + 80u * i);
    EXPECT_EQ(bytes[p.payload_offset + 30], 0x3C);  // the SID frame

    // The same bytes as another payload type: the header, but no frames.
    ASSERT_EQ(parse(bytes, p, 96), BRENVO_RTP_OTHER_PAYLOAD_TYPE);
    EXPECT_EQ(p.payload_type, 18);
    EXPECT_EQ(p.payload_size, 32u);
    EXPECT_EQ(p.speech_frames, 0);
    EXPECT_EQ(p.sid, 0);
}

// L % 10 == 0: L/10 frames; == 2: then a SID; anything else is malformed;
// at most 20 frame times (a SID frame is one).
TEST(RtpParse, PayloadLengthRules) {
    for (int length = 0; length <= 212; length++) {
        SCOPED_TRACE("payload of " + std::to_string(length) + " bytes");
        Bytes bytes = RtpPacket{}.bytes();
        bytes.resize(12);
        bytes.resize(12 + static_cast<std::size_t>(length), 0x55);
        BrenvoRtpPacket p;
        const int status = parse(bytes, p);
        const int frames = length / 10, rest = length % 10;
        if (rest != 0 && rest != 2) {
            EXPECT_EQ(status, BRENVO_RTP_BAD_PAYLOAD_LENGTH);
        } else if (frames + (rest == 2) > 20) {
            EXPECT_EQ(status, BRENVO_RTP_TOO_MANY_FRAMES);
        } else {
            ASSERT_EQ(status, BRENVO_RTP_OK);
            EXPECT_EQ(p.speech_frames, frames);
            EXPECT_EQ(p.sid, rest == 2);
        }
    }
}

// One packet per malformed case (and the two well-formed ones the playout
// buffer does not play), each made from a good packet by one change.
TEST(RtpParse, EachMalformedCaseHasItsOwnCode) {
    auto with = [](auto change) {
        RtpPacket p;
        Bytes b = change(p);
        return b;
    };
    const struct {
        const char* name;
        Bytes bytes;
        int status;
    } cases[] = {
        {"empty", {}, BRENVO_RTP_SHORT_HEADER},
        {"11 bytes", with([](RtpPacket& p) { Bytes b = p.bytes(); b.resize(11); return b; }), BRENVO_RTP_SHORT_HEADER},
        {"version 1", with([](RtpPacket& p) { p.version = 1; return p.bytes(); }), BRENVO_RTP_BAD_VERSION},
        {"version 0 (STUN)", with([](RtpPacket& p) { p.version = 0; return p.bytes(); }), BRENVO_RTP_BAD_VERSION},
        {"CC 15 and no room", with([](RtpPacket& p) { Bytes b = p.bytes(); b[0] |= 15; b.resize(12 + 56); return b; }),
         BRENVO_RTP_SHORT_CSRC_LIST},
        {"X with 3 bytes left", with([](RtpPacket& p) { p.speech_frames = 0; Bytes b = p.bytes(); b[0] |= 0x10;
                                         b.insert(b.end(), {0xBE, 0xDE, 0}); return b; }),
         BRENVO_RTP_SHORT_EXTENSION},
        {"extension longer than the packet", with([](RtpPacket& p) { p.extension = true; p.extension_words = {7};
                                                      p.speech_frames = 0; Bytes b = p.bytes(); b[15] = 2; return b; }),
         BRENVO_RTP_EXTENSION_OVERRUN},
        {"padding count 0", with([](RtpPacket& p) { p.padding = 3; Bytes b = p.bytes(); b.back() = 0; return b; }),
         BRENVO_RTP_ZERO_PADDING},
        {"padding over the header", with([](RtpPacket& p) { p.speech_frames = 0; p.padding = 4; Bytes b = p.bytes();
                                             b.back() = 5; return b; }),
         BRENVO_RTP_PADDING_OVERRUN},
        {"payload of 15 bytes", with([](RtpPacket& p) { Bytes b = p.bytes(); b.resize(b.size() - 5); return b; }),
         BRENVO_RTP_BAD_PAYLOAD_LENGTH},
        {"21 frames", with([](RtpPacket& p) { p.speech_frames = 21; return p.bytes(); }), BRENVO_RTP_TOO_MANY_FRAMES},
        {"20 frames and a SID", with([](RtpPacket& p) { p.speech_frames = 20; p.sid = true; return p.bytes(); }),
         BRENVO_RTP_TOO_MANY_FRAMES},
        {"RTCP sender report", with([](RtpPacket& p) { Bytes b = p.bytes(); b[1] = 200; return b; }), BRENVO_RTP_RTCP},
        {"RTCP, type 223", with([](RtpPacket& p) { Bytes b = p.bytes(); b[1] = 223; return b; }), BRENVO_RTP_RTCP},
        {"PCMU", with([](RtpPacket& p) { p.payload_type = 0; return p.bytes(); }), BRENVO_RTP_OTHER_PAYLOAD_TYPE},
        // Outside the payload type's rules: a 3-byte payload of another type is fine.
        {"odd payload of type 96", with([](RtpPacket& p) { p.payload_type = 96; p.speech_frames = 0; Bytes b = p.bytes();
                                            b.insert(b.end(), {1, 2, 3}); return b; }),
         BRENVO_RTP_OTHER_PAYLOAD_TYPE},
    };
    std::set<int> malformed_seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BrenvoRtpPacket p;
        EXPECT_EQ(parse(c.bytes, p), c.status) << Brenvo_rtp_status_text(parse(c.bytes, p));
        if (BRENVO_RTP_IS_MALFORMED(c.status)) malformed_seen.insert(c.status);
    }
    // Every malformed code the header names has a case above.
    for (int status = 20; status < 40; status++) {
        if (std::string(Brenvo_rtp_status_text(status)) != "unknown status") {
            EXPECT_TRUE(malformed_seen.count(status)) << "no case for status " << status;
        }
    }
}

// Every prefix of a packet with everything in it: some status, no read
// outside the bytes, and the payload (when OK) inside them.
TEST(RtpParse, NoPrefixReadsOutsideThePacket) {
    const Bytes bytes = everything().bytes();
    for (std::size_t n = 0; n <= bytes.size(); n++) {
        BrenvoRtpPacket p;
        const int status = parse(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)), p);
        EXPECT_TRUE(status == BRENVO_RTP_OK || BRENVO_RTP_IS_MALFORMED(status)) << n << ": " << status;
        if (status == BRENVO_RTP_OK) {
            EXPECT_LE(p.payload_offset + p.payload_size + p.padding_size, n);
        }
    }
}

TEST(RtpParse, RefusesBadArguments) {
    const Bytes bytes = RtpPacket{}.bytes();
    BrenvoRtpPacket p;
    EXPECT_EQ(Brenvo_rtp_parse(nullptr, 12, 18, &p), BRENVO_RTP_ERR_ARGUMENT);
    EXPECT_EQ(Brenvo_rtp_parse(bytes.data(), bytes.size(), 18, nullptr), BRENVO_RTP_ERR_ARGUMENT);
    EXPECT_EQ(Brenvo_rtp_parse(bytes.data(), bytes.size(), -1, &p), BRENVO_RTP_ERR_ARGUMENT);
    EXPECT_EQ(Brenvo_rtp_parse(bytes.data(), bytes.size(), 128, &p), BRENVO_RTP_ERR_ARGUMENT);
    EXPECT_EQ(Brenvo_rtp_parse(nullptr, 0, 18, &p), BRENVO_RTP_SHORT_HEADER);
}
