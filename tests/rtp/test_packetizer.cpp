// The packetizer: packet boundaries, sequence numbers, timestamps and marker
// bits over talkspurts, SID frames and silence, read back by the
// depacketizer; the settings it accepts; and refused calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brenvo_rtp.h"
#include "rtp_packets.h"

namespace {

using brenvo_test::Bytes;

// Keeps the raw bytes beside the parsed header, because the header gives counts and offsets but
// the frame contents have to be read from the packet itself.
struct Sent {
    BrenvoRtpPacket header;
    Bytes bytes;
};

// Drives one packetizer from a short script and collects what it sends. Call make() before run(),
// and release() before another make(), since make() overwrites handle_.
class PacketizerTest : public ::testing::Test {
protected:
    void make(unsigned ptime_ms) {
        BrenvoRtpPacketizerConfig config;
        Brenvo_rtp_packetizer_defaults(&config);
        config.ptime_ms = ptime_ms;
        // With all three flags set nothing is drawn at random, so the tests can compare exact
        // sequence numbers and timestamps.
        config.given = BRENVO_RTP_GIVEN_SSRC | BRENVO_RTP_GIVEN_SEQUENCE | BRENVO_RTP_GIVEN_TIMESTAMP;
        config.ssrc = 0xCAFEF00D;
        config.first_sequence = 65534;  // wraps after two packets
        config.first_timestamp = 1000;
        ASSERT_EQ(Brenvo_rtp_init_packetizer(&config, &handle_), BRENVO_RTP_OK);
    }
    // A handle of 0 means there is no packetizer, so this may run before the first make() and
    // again from TearDown(). The value 1000 must stay equal to first_timestamp in make(), or the
    // frames would carry the wrong times.
    void release() {
        if (handle_) {
            EXPECT_EQ(Brenvo_rtp_release_packetizer(handle_), BRENVO_RTP_OK);
        }
        handle_ = 0;
        sent_.clear();
        timestamp_ = 1000;
    }
    void TearDown() override { release(); }

    // One frame time: "s" speech, "d" SID, "." silence; "f" flushes.
    void run(const std::string& script) {
        for (char c : script) {
            unsigned char frame[BRENVO_FRAME_BYTES];
            // The frame carries its own timestamp, which timestamp_of() reads back later to show
            // that it landed in the right packet and place.
            brenvo_test::frame_of(timestamp_, frame);
            unsigned char packet[BRENVO_RTP_MAX_PACKET_BYTES];
            // Starts nonzero so that a call that sends nothing must itself set the size to 0 to be
            // skipped below.
            size_t size = 99;
            if (c == 'f') {
                ASSERT_EQ(Brenvo_rtp_packetizer_flush(handle_, packet, sizeof packet, &size), BRENVO_RTP_OK);
            } else {
                // Any character other than f, s and d counts as silence.
                const int kind = c == 's' ? BRENVO_RTP_SPEECH : c == 'd' ? BRENVO_RTP_SID : BRENVO_RTP_SILENCE;
                ASSERT_EQ(Brenvo_rtp_packetize(handle_, kind, frame, packet, sizeof packet, &size), BRENVO_RTP_OK);
                // One 10 ms frame time is 80 samples at 8 kHz. Silence advances the clock too, but
                // a flush does not, as it takes no frame time.
                timestamp_ += 80;
            }
            if (size == 0) continue;
            // Copies the bytes, since the packet buffer is gone after this turn of the loop.
            Sent s{{}, Bytes(packet, packet + size)};
            ASSERT_EQ(Brenvo_rtp_parse(packet, size, 18, &s.header), BRENVO_RTP_OK);
            sent_.push_back(s);
        }
    }

    unsigned long handle_ = 0;
    std::uint32_t timestamp_ = 1000;
    std::vector<Sent> sent_;
};

}  // namespace

TEST_F(PacketizerTest, TalkspurtsSidFramesAndSilence) {
    make(20);
    run("sssss" "d..." "sss" ".." "ssd" "s" "f");
    const struct {
        std::uint16_t sequence;
        std::uint32_t timestamp;
        int marker, speech, sid;
    } want[] = {
        {65534, 1000, 1, 2, 0},  // the first packet with speech
        {65535, 1160, 0, 2, 0},
        {0, 1320, 0, 1, 1},      // the fifth frame and the SID end a packet
        {1, 1720, 1, 2, 0},      // after the SID and silence: a talkspurt
        {2, 1880, 0, 1, 0},      // cut short by silence
        {3, 2120, 1, 2, 0},
        {4, 2280, 0, 0, 1},      // a SID alone
        {5, 2360, 1, 1, 0},      // flushed
    };
    // Must stop the test on a mismatch, because the loop indexes want by the position in sent_.
    ASSERT_EQ(sent_.size(), std::size(want));
    for (std::size_t i = 0; i < sent_.size(); i++) {
        SCOPED_TRACE("packet " + std::to_string(i));
        const BrenvoRtpPacket& h = sent_[i].header;
        EXPECT_EQ(h.sequence, want[i].sequence);
        EXPECT_EQ(h.timestamp, want[i].timestamp);
        EXPECT_EQ(h.marker, want[i].marker);
        EXPECT_EQ(h.speech_frames, want[i].speech);
        EXPECT_EQ(h.sid, want[i].sid);
        EXPECT_EQ(h.ssrc, 0xCAFEF00Du);
        // No term is negative, so a zero sum means no CSRC, extension or padding. The payload then
        // starts at byte 12, which the frame check below relies on.
        EXPECT_EQ(h.csrc_count + h.extension + static_cast<int>(h.padding_size), 0);
        // Each frame is the one given for its frame time.
        for (int f = 0; f < h.speech_frames; f++)
            EXPECT_EQ(brenvo_test::timestamp_of(sent_[i].bytes.data() + 12 + 10 * f), h.timestamp + 80u * f);
    }
    BrenvoRtpPacketizerInfo info;
    ASSERT_EQ(Brenvo_rtp_packetizer_info(handle_, &info), BRENVO_RTP_OK);
    EXPECT_EQ(info.packets, 8u);
    // Eleven speech frames of 10 bytes and two SID frames of 2 make 114; the 12-byte headers are
    // not counted.
    EXPECT_EQ(info.payload_bytes, 10u * 11 + 2 * 2);
    // Eight packets from 65534 on: 65542 wraps modulo 65536 to 6.
    EXPECT_EQ(info.next_sequence, 6);
    // The script has 18 frame times, silent ones included, so the clock stands at 1000 + 1440 =
    // 2440.
    EXPECT_EQ(info.next_timestamp, 1000u + 80 * 18);
    EXPECT_EQ(info.first_sequence, 65534);
}

TEST_F(PacketizerTest, EveryPtimeFromTenTo200Ms) {
    for (unsigned ptime = 10; ptime <= 200; ptime += 10) {
        SCOPED_TRACE(ptime);
        release();
        make(ptime);
        // Two full packets and one frame over, which only the flush sends: at 20 ms, five frames
        // go out as 2, 2 and 1.
        run(std::string(2 * ptime / 10 + 1, 's') + "f");
        ASSERT_EQ(sent_.size(), 3u);
        EXPECT_EQ(sent_[0].header.speech_frames, static_cast<int>(ptime / 10));
        // 8 samples per millisecond, so 160 at 20 ms.
        EXPECT_EQ(sent_[1].header.timestamp - sent_[0].header.timestamp, 8 * ptime);
        EXPECT_EQ(sent_[2].header.speech_frames, 1);
    }
}

TEST_F(PacketizerTest, TooSmallABufferChangesNothing) {
    make(20);
    run("s");
    unsigned char frame[BRENVO_FRAME_BYTES] = {1}, packet[BRENVO_RTP_MAX_PACKET_BYTES];
    size_t size = 5;
    // The second frame would complete a packet of 12 + 2 * 10 = 32 bytes, so 31 is one short. The
    // flush below would send only the waiting frame, 22 bytes, and gets 21.
    EXPECT_EQ(Brenvo_rtp_packetize(handle_, BRENVO_RTP_SPEECH, frame, packet, 31, &size), BRENVO_RTP_ERR_ROOM);
    EXPECT_EQ(Brenvo_rtp_packetizer_flush(handle_, packet, 21, &size), BRENVO_RTP_ERR_ROOM);
    // A frame time that sends nothing needs no room.
    EXPECT_EQ(Brenvo_rtp_packetize(handle_, BRENVO_RTP_SPEECH, frame, packet, 32, &size), BRENVO_RTP_OK);
    // Exactly two frames: the refused calls neither dropped the waiting frame nor added the new
    // one.
    EXPECT_EQ(size, 32u);
    // Nothing is waiting after the full packet, so silence has nothing to send and accepts zero
    // room and a null frame.
    EXPECT_EQ(Brenvo_rtp_packetize(handle_, BRENVO_RTP_SILENCE, nullptr, packet, 0, &size), BRENVO_RTP_OK);
    EXPECT_EQ(size, 0u);
}

TEST(Packetizer, SettingsAndRandomValues) {
    BrenvoRtpPacketizerConfig config;
    Brenvo_rtp_packetizer_defaults(&config);
    EXPECT_EQ(config.ptime_ms, 20u);
    EXPECT_EQ(config.payload_type, 18);
    const struct {
        unsigned ptime;
        int payload_type;
        unsigned given;
    } refused[] = {{0, 18, 0}, {5, 18, 0}, {15, 18, 0}, {210, 18, 0}, {20, -1, 0}, {20, 128, 0}, {20, 18, 8}};
    for (const auto& r : refused) {
        BrenvoRtpPacketizerConfig c = config;
        c.ptime_ms = r.ptime;
        c.payload_type = r.payload_type;
        c.given = r.given;
        // Starts nonzero to show that a refused init writes 0 to the handle.
        unsigned long h = 7;
        EXPECT_EQ(Brenvo_rtp_init_packetizer(&c, &h), BRENVO_RTP_ERR_CONFIG) << r.ptime << " " << r.payload_type;
        EXPECT_EQ(h, 0ul);
    }
    // Two packetizers drawing their SSRC, sequence number and timestamp:
    // all three alike by chance once in 2^80.
    unsigned long a, b;
    ASSERT_EQ(Brenvo_rtp_init_packetizer(&config, &a), BRENVO_RTP_OK);
    ASSERT_EQ(Brenvo_rtp_init_packetizer(&config, &b), BRENVO_RTP_OK);
    BrenvoRtpPacketizerInfo ia, ib;
    ASSERT_EQ(Brenvo_rtp_packetizer_info(a, &ia), BRENVO_RTP_OK);
    ASSERT_EQ(Brenvo_rtp_packetizer_info(b, &ib), BRENVO_RTP_OK);
    // Compares the three together, 32 + 16 + 32 bits, since two 16-bit sequence numbers alone
    // would match by chance once in 65536 runs.
    EXPECT_FALSE(ia.ssrc == ib.ssrc && ia.first_sequence == ib.first_sequence &&
                 ia.first_timestamp == ib.first_timestamp);
    EXPECT_EQ(Brenvo_rtp_release_packetizer(a), BRENVO_RTP_OK);
    EXPECT_EQ(Brenvo_rtp_release_packetizer(b), BRENVO_RTP_OK);
    // Given ones are kept, the others drawn.
    config.given = BRENVO_RTP_GIVEN_SSRC;
    config.ssrc = 42;
    ASSERT_EQ(Brenvo_rtp_init_packetizer(&config, &a), BRENVO_RTP_OK);
    ASSERT_EQ(Brenvo_rtp_packetizer_info(a, &ia), BRENVO_RTP_OK);
    EXPECT_EQ(ia.ssrc, 42u);
    EXPECT_EQ(Brenvo_rtp_release_packetizer(a), BRENVO_RTP_OK);
}
