// Decisions played through a decoder (render), real speech through the
// whole RTP path against the frame decoder, the C++ wrapper, and refused
// calls on the RTP handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "brenvo.h"
#include "brenvo_rtp.h"
#include "brenvo_rtp.hpp"
#include "playout_run.h"
#include "require_speech.h"
#include "rtp_packets.h"
#include "speech_corpus.h"

namespace {

using brenvo_test::Arrival;
using brenvo_test::Bytes;

// Cuts the recording to whole 80-sample frames, at most max_frames, and encodes them to 10 bytes
// each, so frame f starts at byte 10 * f. A limit of 140 gives at most 11200 samples and 1400
// bytes. A shorter recording gives fewer frames.
std::vector<unsigned char> encoded_speech(const char* name, std::size_t max_frames) {
    std::vector<short> pcm;
    EXPECT_TRUE(brenvo_test::read_speech(name, pcm));
    pcm.resize(std::min(pcm.size() / 80, max_frames) * 80);
    brenvo::Encoder enc;
    return enc.encode(pcm);
}

// Builds a decision by hand. Fields not given stay zero, including the frame bytes when frame is
// null.
BrenvoRtpDecision decision(int kind, const unsigned char* frame = nullptr, int fade = 0) {
    BrenvoRtpDecision d{};
    d.kind = kind;
    d.fade = fade;
    if (frame) std::memcpy(d.frame, frame, BRENVO_FRAME_BYTES);
    return d;
}

}  // namespace

// Speech decodes, lost conceals, a fading silence is one concealed frame
// ramped down to zero, plain silence is zeros and leaves the decoder as it
// was: each against a twin decoder driven by hand.
TEST(RtpRender, EachDecisionAgainstATwinDecoder) {
    BRENVO_REQUIRE_SPEECH();
    const std::vector<unsigned char> bits = encoded_speech("hts1a", 140);
    // Both decoders start alike and carry state from frame to frame. Every call that advances dec
    // needs its counterpart on twin, in the same order, or all later samples differ.
    brenvo::Decoder dec, twin;
    short out[80], want[80];
    for (int f = 0; f < 120; f++) {  // into the speech
        const BrenvoRtpDecision speech = decision(BRENVO_RTP_SPEECH, &bits[10 * f]);
        ASSERT_EQ(Brenvo_rtp_render(dec.handle(), &speech, out), BRENVO_RTP_OK);
        Brenvo_decoder(twin.handle(), &bits[10 * f], want);
        ASSERT_TRUE(std::equal(out, out + 80, want)) << f;
    }
    const BrenvoRtpDecision lost = decision(BRENVO_RTP_LOST);
    ASSERT_EQ(Brenvo_rtp_render(dec.handle(), &lost, out), BRENVO_RTP_OK);
    Brenvo_decoder_lost(twin.handle(), want);
    EXPECT_TRUE(std::equal(out, out + 80, want));

    const BrenvoRtpDecision fade = decision(BRENVO_RTP_SILENCE, nullptr, 1);
    ASSERT_EQ(Brenvo_rtp_render(dec.handle(), &fade, out), BRENVO_RTP_OK);
    // The fade advances dec by one concealed frame, so twin conceals one too. This keeps them in
    // step for the speech at the end and gives the unfaded samples to scale.
    Brenvo_decoder_lost(twin.handle(), want);
    int loud = 0;
    for (int i = 0; i < 80; i++) {
        // The gain falls from 80/80 at the first sample to 1/80 at the last. The product is taken
        // first, in int, and the division drops the fraction towards zero: at i = 40, 101 becomes
        // 50 and -7 becomes -3.
        EXPECT_EQ(out[i], want[i] * (80 - i) / 80) << i;
        loud = std::max(loud, std::abs(want[i]));
    }
    EXPECT_GT(loud, 100);  // there was something to fade
    EXPECT_LE(std::abs(out[79]), loud / 80 + 1);

    short quiet[80];
    // Filled with a nonzero value so that the zeros found afterwards must have been written by
    // render.
    std::fill(quiet, quiet + 80, short{7});
    const BrenvoRtpDecision silence = decision(BRENVO_RTP_SILENCE);
    ASSERT_EQ(Brenvo_rtp_render(dec.handle(), &silence, quiet), BRENVO_RTP_OK);
    EXPECT_TRUE(std::all_of(quiet, quiet + 80, [](short s) { return s == 0; }));
    // The decoders still agree: plain silence did not touch dec.
    for (int f = 120; f < 140; f++) {
        const BrenvoRtpDecision speech = decision(BRENVO_RTP_SPEECH, &bits[10 * f]);
        ASSERT_EQ(Brenvo_rtp_render(dec.handle(), &speech, out), BRENVO_RTP_OK);
        Brenvo_decoder(twin.handle(), &bits[10 * f], want);
        ASSERT_TRUE(std::equal(out, out + 80, want)) << f;
    }

    EXPECT_EQ(Brenvo_rtp_render(0, &lost, out), BRENVO_RTP_ERR_HANDLE);
    EXPECT_EQ(Brenvo_rtp_render(dec.handle(), nullptr, out), BRENVO_RTP_ERR_ARGUMENT);
    EXPECT_EQ(Brenvo_rtp_render(dec.handle(), &lost, nullptr), BRENVO_RTP_ERR_ARGUMENT);
    const BrenvoRtpDecision unknown = decision(9);
    EXPECT_EQ(Brenvo_rtp_render(dec.handle(), &unknown, out), BRENVO_RTP_ERR_ARGUMENT);
}

// A recording encoded, packetized (20 ms), every seventh packet lost, the
// rest arriving with up to 50 ms of jitter (so reordered), played by
// timestamp and rendered: the same samples as the frame decoder given the
// frames with the lost ones concealed. Through the C++ wrapper.
TEST(RtpRender, SpeechThroughTheWholePathIsBitExact) {
    BRENVO_REQUIRE_SPEECH();
    const std::vector<unsigned char> bits = encoded_speech("hts1a", 1000);
    const std::size_t frames = bits.size() / 10;

    brenvo::rtp::Packetizer packetizer;
    std::vector<Arrival> arrivals;
    std::vector<bool> frame_lost(frames, false);
    unsigned char packet[BRENVO_RTP_MAX_PACKET_BYTES];
    std::uint32_t lcg = 99;
    std::int64_t lost_packets = 0;
    // One step more than there are frames: the last one flushes. With two frames to a packet, a
    // call returns 0 until the second frame arrives, so odd f completes packet f / 2. The flush
    // yields a packet only if the frame count is odd.
    for (std::size_t f = 0; f <= frames; f++) {
        const std::size_t n = f < frames ? packetizer.speech(brenvo::View<const unsigned char>(&bits[10 * f], 10), packet)
                                         : packetizer.flush(packet);
        if (n == 0) continue;
        const std::size_t index = f / 2;
        // Advanced for lost packets too, so dropping one does not change the jitter of those after
        // it. The unsigned product wraps, and the high bits are used because the low bits of such
        // a generator repeat quickly.
        lcg = lcg * 1103515245 + 12345;
        // Packets 3, 10, 17 and so on are dropped; packet 3 is completed at f = 7 and takes frames
        // 6 and 7. The tail is kept, since a loss at the very end has no later packet to reveal it
        // and the played length would fall short.
        if (index % 7 == 3 && f < frames - 2) {
            frame_lost[f - 1] = frame_lost[f] = true;
            lost_packets++;
            continue;
        }
        arrivals.push_back({Bytes(packet, packet + n), static_cast<std::int64_t>(20000 * index + (lcg >> 16) % 50000)});
    }
    std::stable_sort(arrivals.begin(), arrivals.end(),
                     [](const Arrival& x, const Arrival& y) { return x.arrival_us < y.arrival_us; });

    brenvo::rtp::PlayoutBuffer playout(brenvo::rtp::playout_defaults(BRENVO_RTP_BY_TIMESTAMP));
    brenvo::Decoder dec;
    std::vector<short> played;
    // Pulls until the buffer has no decision ready, appending 80 samples for each. The time passed
    // is 0 throughout, because playing by timestamp is driven by the packets pushed, not by a
    // clock.
    auto drain = [&]() {
        brenvo::rtp::Decision d;
        short out[80];
        while (playout.pull(0, d) == BRENVO_RTP_OK) {
            brenvo::rtp::render(dec, d, out);
            played.insert(played.end(), out, out + 80);
        }
    };
    for (const Arrival& a : arrivals) {
        EXPECT_EQ(playout.push(a.bytes, a.arrival_us), BRENVO_RTP_OK);
        drain();
    }
    // Ends the stream, so the second drain can take the frames that were still waiting for earlier
    // packets.
    playout.finish();
    drain();

    brenvo::Decoder direct;
    std::vector<short> want(frames * 80);
    for (std::size_t f = 0; f < frames; f++) {
        if (frame_lost[f])
            Brenvo_decoder_lost(direct.handle(), &want[80 * f]);
        else
            Brenvo_decoder(direct.handle(), &bits[10 * f], &want[80 * f]);
    }
    // Compares length and samples together: one frame too many, too few or out of order would
    // shift or alter everything after it.
    EXPECT_EQ(played, want);
    const brenvo::rtp::Stats s = playout.stats();
    EXPECT_EQ(s.speech_frames, frames - 2 * static_cast<std::size_t>(lost_packets));
    EXPECT_GT(s.reordered, 0u);
    EXPECT_EQ(s.ssrc, packetizer.info().ssrc);
}

TEST(RtpCpp, RefusedCallsThrowAndMovesHandOver) {
    brenvo::rtp::PacketizerConfig bad = brenvo::rtp::packetizer_defaults();
    // Frames are 10 ms long, so a packet cannot hold 15 ms.
    bad.ptime_ms = 15;
    EXPECT_THROW(brenvo::rtp::Packetizer{bad}, std::invalid_argument);
    brenvo::rtp::Packetizer p;
    unsigned char small[20], frame[10] = {1};
    EXPECT_THROW(p.speech(brenvo::View<const unsigned char>(frame, 9), small), std::invalid_argument);
    // Returning 0 also shows that the refused 9-byte frame was not queued; otherwise this one
    // would complete a packet.
    EXPECT_EQ(p.speech(frame, small), 0u);  // nothing sent yet: no room needed
    EXPECT_THROW(p.speech(frame, small), std::invalid_argument);  // 32 bytes do not fit in 20
    brenvo::rtp::Packetizer q(std::move(p));
    EXPECT_EQ(p.handle(), 0ul);
    EXPECT_THROW(p.info(), std::logic_error);
    // The packet that did not fit was not counted, and the state moved to q with the handle.
    EXPECT_EQ(q.info().packets, 0u);

    brenvo::rtp::PlayoutBuffer playout;
    playout.finish();
    EXPECT_THROW(playout.push(brenvo::View<const unsigned char>(frame, 10), 0), std::logic_error);
    brenvo::rtp::Decision d;
    EXPECT_EQ(playout.pull(0, d), BRENVO_RTP_END);
    // One sample short of a frame.
    short out[79];
    brenvo::Decoder dec;
    EXPECT_THROW(brenvo::rtp::render(dec, d, out), std::invalid_argument);
    brenvo::Decoder moved(std::move(dec));
    short room[80];
    // The decision and the buffer are both valid here, so the refusal can only come from the
    // decoder that was moved from.
    EXPECT_THROW(brenvo::rtp::render(dec, decision(BRENVO_RTP_LOST), room), std::logic_error);
}

// Every call that takes a handle refuses one that is not a live handle of
// its kind, and writes nothing.
TEST(RtpHandles, MisusedHandlesAreRefusedAndTouchNothing) {
    BrenvoRtpPacketizerConfig pc;
    Brenvo_rtp_packetizer_defaults(&pc);
    BrenvoRtpPlayoutConfig oc;
    Brenvo_rtp_playout_defaults(&oc, BRENVO_RTP_BY_ARRIVAL);
    unsigned long packetizer, playout, released_packetizer, released_playout;
    ASSERT_EQ(Brenvo_rtp_init_packetizer(&pc, &packetizer), BRENVO_RTP_OK);
    ASSERT_EQ(Brenvo_rtp_init_playout(&oc, &playout), BRENVO_RTP_OK);
    ASSERT_EQ(Brenvo_rtp_init_packetizer(&pc, &released_packetizer), BRENVO_RTP_OK);
    ASSERT_EQ(Brenvo_rtp_init_playout(&oc, &released_playout), BRENVO_RTP_OK);
    ASSERT_EQ(Brenvo_rtp_release_packetizer(released_packetizer), BRENVO_RTP_OK);
    ASSERT_EQ(Brenvo_rtp_release_playout(released_playout), BRENVO_RTP_OK);
    const unsigned long decoder = Brenvo_init_decoder();

    // Zero, a value that is no handle, one already released, live handles of the two other kinds,
    // and a value just off a live one. Each must be refused by every call in the loop, release
    // included.
    const unsigned long not_packetizers[] = {0, 1, released_packetizer, playout, decoder, packetizer + 8};
    const unsigned long not_playouts[] = {0, 1, released_playout, packetizer, decoder, playout + 8};
    const Bytes packet = brenvo_test::RtpPacket{}.bytes();
    unsigned char frame[10] = {1}, out[BRENVO_RTP_MAX_PACKET_BYTES] = {0};
    for (unsigned long h : not_packetizers) {
        SCOPED_TRACE(h);
        // The outputs start at 77, so a refused call that cleared or filled them would be noticed.
        size_t size = 77;
        BrenvoRtpPacketizerInfo info{};
        info.packets = 77;
        EXPECT_EQ(Brenvo_rtp_packetize(h, BRENVO_RTP_SPEECH, frame, out, sizeof out, &size), BRENVO_RTP_ERR_HANDLE);
        EXPECT_EQ(Brenvo_rtp_packetizer_flush(h, out, sizeof out, &size), BRENVO_RTP_ERR_HANDLE);
        EXPECT_EQ(Brenvo_rtp_packetizer_info(h, &info), BRENVO_RTP_ERR_HANDLE);
        EXPECT_EQ(Brenvo_rtp_release_packetizer(h), BRENVO_RTP_ERR_HANDLE);
        EXPECT_EQ(size, 77u);
        EXPECT_EQ(info.packets, 77u);
    }
    for (unsigned long h : not_playouts) {
        SCOPED_TRACE(h);
        BrenvoRtpDecision d{};
        d.kind = 77;
        BrenvoRtpStats s{};
        s.packets = 77;
        // The packet itself is well formed, leaving the handle as the only reason to refuse.
        EXPECT_EQ(Brenvo_rtp_playout_push(h, packet.data(), packet.size(), 0), BRENVO_RTP_ERR_HANDLE);
        EXPECT_EQ(Brenvo_rtp_playout_pull(h, 0, &d), BRENVO_RTP_ERR_HANDLE);
        EXPECT_EQ(Brenvo_rtp_playout_finish(h), BRENVO_RTP_ERR_HANDLE);
        EXPECT_EQ(Brenvo_rtp_playout_stats(h, &s), BRENVO_RTP_ERR_HANDLE);
        EXPECT_EQ(Brenvo_rtp_release_playout(h), BRENVO_RTP_ERR_HANDLE);
        EXPECT_EQ(d.kind, 77);
        EXPECT_EQ(s.packets, 77u);
    }
    EXPECT_TRUE(std::all_of(out, out + sizeof out, [](unsigned char c) { return c == 0; }));
    // Null pointers and unknown kinds on live handles.
    size_t size;
    // The live handle doubles as the output here. The calls below still reach their argument
    // checks with it, and its release succeeds, so the failed init left it unchanged.
    EXPECT_EQ(Brenvo_rtp_init_packetizer(nullptr, &packetizer), BRENVO_RTP_ERR_ARGUMENT);
    EXPECT_EQ(Brenvo_rtp_packetize(packetizer, BRENVO_RTP_LOST, frame, out, sizeof out, &size), BRENVO_RTP_ERR_ARGUMENT);
    EXPECT_EQ(Brenvo_rtp_packetize(packetizer, BRENVO_RTP_SPEECH, nullptr, out, sizeof out, &size),
              BRENVO_RTP_ERR_ARGUMENT);
    EXPECT_EQ(Brenvo_rtp_packetize(packetizer, BRENVO_RTP_SPEECH, frame, out, sizeof out, nullptr),
              BRENVO_RTP_ERR_ARGUMENT);
    EXPECT_EQ(Brenvo_rtp_playout_pull(playout, 0, nullptr), BRENVO_RTP_ERR_ARGUMENT);
    EXPECT_EQ(Brenvo_rtp_playout_push(playout, nullptr, 12, 0), BRENVO_RTP_ERR_ARGUMENT);
    EXPECT_STREQ(Brenvo_rtp_status_text(12345), "unknown status");

    // These releases succeed only if the wrong-kind releases tried in the loops left the live
    // objects alone.
    EXPECT_EQ(Brenvo_rtp_release_packetizer(packetizer), BRENVO_RTP_OK);
    EXPECT_EQ(Brenvo_rtp_release_playout(playout), BRENVO_RTP_OK);
    // The decoder's release reports success as 1, unlike the RTP calls, which return
    // BRENVO_RTP_OK.
    EXPECT_EQ(Brenvo_release_decoder(decoder), 1);
}
