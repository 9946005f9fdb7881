// SIP and SDP as the capture layer reads them: what makes a message, the
// headers it needs in their long and compact forms, and which media lines
// offer this codec.
#include <gtest/gtest.h>

#include <string>

#include "sip_message.h"

namespace {

using brenvo::capture::parse_sdp;
using brenvo::capture::parse_sip;
using brenvo::capture::SdpMedia;
using brenvo::capture::SipMessage;

// The length goes along with the pointer, so a text cut off mid-token, such as "SIP/2.0 2", ends
// where the string ends.
bool sip(const std::string& text, SipMessage& m) {
    return parse_sip(reinterpret_cast<const unsigned char*>(text.data()), text.size(), m);
}

// Each call starts from an empty vector, so the sizes checked below count the media of this text
// alone.
std::vector<SdpMedia> sdp(const std::string& text) {
    std::vector<SdpMedia> media;
    parse_sdp(text.data(), text.size(), media);
    return media;
}

TEST(SipMessage, RequestsAndResponsesWithTheirHeaders) {
    SipMessage m;
    // The URI carries a parameter of its own inside the angle brackets, and x=1 follows the tag,
    // so "abc" comes out only if the search starts after the bracket and stops at the next
    // semicolon.
    ASSERT_TRUE(sip("INVITE sip:b@x SIP/2.0\r\nFrom: <sip:a@x;user=phone>;tag=abc;x=1\r\nCall-ID: id-1\r\n"
                    "CSeq: 1 INVITE\r\n\r\n", m));
    EXPECT_TRUE(m.request);
    EXPECT_EQ(m.method, "INVITE");
    EXPECT_EQ(m.call_id, "id-1");
    EXPECT_EQ(m.from_tag, "abc");  // the tag after the URI, not the URI's own parameters
    // The same m is parsed into again, so request has to go from true back to false and the old
    // Call-ID and tag have to be replaced.
    ASSERT_TRUE(sip("SIP/2.0 486 Busy Here\r\nf: <sip:a@x>;tag=t\r\ni: id-2\r\nCSeq: 1 INVITE\r\n\r\n", m));
    EXPECT_FALSE(m.request);
    EXPECT_EQ(m.status, 486);
    EXPECT_EQ(m.call_id, "id-2");  // compact forms
    EXPECT_EQ(m.from_tag, "t");
    EXPECT_EQ(m.cseq_method, "INVITE");
}

TEST(SipMessage, WhatIsNotAMessage) {
    SipMessage m;
    // The HELLO, HTTP/1.1 and status 99 texts do carry a Call-ID, so it is their first line that
    // gets them refused.
    for (const char* text : {"", "\r\n\r\n", "HELLO sip:b@x SIP/2.0\r\nCall-ID: 1\r\n\r\n",
                             "INVITE sip:b@x HTTP/1.1\r\nCall-ID: 1\r\n\r\n", "SIP/2.0 99 Low\r\nCall-ID: 1\r\n\r\n",
                             "SIP/2.0 200\r\n", "INVITE sip:b@x SIP/2.0\r\nFrom: a\r\n\r\n" /* no Call-ID */,
                             "SIP/2.0 2"})
        EXPECT_FALSE(sip(text, m)) << text;
}

TEST(SipMessage, SdpBodyFoldedHeadersAndMultipart) {
    const std::string body = "v=0\r\nc=IN IP4 192.0.2.1\r\nm=audio 4000 RTP/AVP 18\r\n";
    SipMessage m;
    // The Content-Type value stands on a continuation line that starts with a space, and
    // Content-Length ends the body just before the trailing garbage.
    ASSERT_TRUE(sip("INVITE sip:b@x SIP/2.0\r\nCall-ID: c\r\nContent-Type:\r\n application/sdp\r\n"
                    "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body + "garbage after", m));
    ASSERT_EQ(m.media.size(), 1u);
    EXPECT_EQ(m.media[0].receive.text(), "192.0.2.1:4000");
    const std::string multipart = "--XX\r\nContent-Type: application/isup\r\n\r\nbinary\r\n--XX\r\n"
                                  "Content-Type: application/sdp\r\n\r\n" + body + "--XX--\r\n";
    // Here the SDP is the second part, the boundary is quoted in the header but bare in the body,
    // and no Content-Length is given. One media entry afterwards also shows that the entry of the
    // previous parse is gone from m.
    ASSERT_TRUE(sip("INVITE sip:b@x SIP/2.0\r\ni: c\r\nc: multipart/mixed;boundary=\"XX\"\r\n\r\n" + multipart, m));
    ASSERT_EQ(m.media.size(), 1u);
    EXPECT_EQ(m.media[0].codecs[0].payload_type, 18);
}

// payload_types and annexb run in parallel, one entry per codec: annexb is -1 when the SDP does
// not mention it, 0 for no and 1 for yes. The name becomes part of the test's name, so it must be
// unique and hold only letters, digits and underscores.
struct SdpCase {
    const char* name;
    const char* text;
    const char* receive;        // "" for no media of this codec
    std::vector<int> payload_types;
    std::vector<int> annexb;
};

class Sdp : public testing::TestWithParam<SdpCase> {};

TEST_P(Sdp, MediaOfThisCodec) {
    const SdpCase& c = GetParam();
    const std::vector<SdpMedia> media = sdp(c.text);
    if (std::string(c.receive).empty()) {
        EXPECT_TRUE(media.empty());
        return;
    }
    // A failed size check ends the test here, before media[0] is read from an empty vector.
    ASSERT_EQ(media.size(), 1u);
    EXPECT_EQ(media[0].receive.text(), c.receive);
    std::vector<int> pts, annexb;
    for (const auto& codec : media[0].codecs) {
        pts.push_back(codec.payload_type);
        annexb.push_back(codec.annexb);
    }
    EXPECT_EQ(pts, c.payload_types);
    EXPECT_EQ(annexb, c.annexb);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Sdp,
    testing::Values(
        SdpCase{"static", "c=IN IP4 10.0.0.1\nm=audio 5004 RTP/AVP 0 18 101\n", "10.0.0.1:5004", {18}, {-1}},
        SdpCase{"dynamic_any_case", "c=IN IP4 10.0.0.1\nm=audio 5004 RTP/AVP 96 97\na=rtpmap:96 g729/8000\n"
                "a=rtpmap:97 G729D/8000\na=fmtp:96 maxptime=40; annexb=NO\n", "10.0.0.1:5004", {96}, {0}},
        SdpCase{"annexb_yes", "c=IN IP4 10.0.0.1\nm=audio 5004 RTP/AVP 18\na=fmtp:18 annexb=yes\n", "10.0.0.1:5004",
                {18}, {1}},
        SdpCase{"media_connection_wins", "c=IN IP4 10.0.0.1\nm=audio 5004 RTP/AVP 18\nc=IN IP6 2001:db8::7\n",
                "[2001:db8::7]:5004", {18}, {-1}},
        SdpCase{"18_renamed", "c=IN IP4 10.0.0.1\nm=audio 5004 RTP/AVP 18\na=rtpmap:18 PCMU/8000\n", "", {}, {}},
        SdpCase{"wrong_rate", "c=IN IP4 10.0.0.1\nm=audio 5004 RTP/AVP 96\na=rtpmap:96 G729/16000\n", "", {}, {}},
        SdpCase{"rejected_port_0", "c=IN IP4 10.0.0.1\nm=audio 0 RTP/AVP 18\n", "", {}, {}},
        SdpCase{"on_hold", "c=IN IP4 0.0.0.0\nm=audio 5004 RTP/AVP 18\n", "", {}, {}},
        SdpCase{"srtp", "c=IN IP4 10.0.0.1\nm=audio 5004 RTP/SAVP 18\n", "", {}, {}},
        SdpCase{"video", "c=IN IP4 10.0.0.1\nm=video 5004 RTP/AVP 18\n", "", {}, {}},
        SdpCase{"no_connection", "m=audio 5004 RTP/AVP 18\n", "", {}, {}},
        SdpCase{"short_connection_line", "c=IN IP4\nm=audio 5004 RTP/AVP 18\n", "", {}, {}},
        SdpCase{"port_count", "c=IN IP4 10.0.0.1/127\nm=audio 5004/2 RTP/AVPF 18\n", "10.0.0.1:5004", {18}, {-1}}),
    [](const testing::TestParamInfo<SdpCase>& p) { return std::string(p.param.name); });

}  // namespace
