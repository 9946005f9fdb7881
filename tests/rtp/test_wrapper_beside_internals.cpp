// The RTP library's own classes and the C++ wrapper's over its handles end
// up in one program. Were two of them one name, they would share their
// inline members' symbols and the linker would keep one set for both: an
// unoptimised build would then run the wrong ones. This file includes every
// internal header beside brenvo_rtp.hpp, so that such a clash does not
// compile, and checks that each wrapper does what the object behind its
// handle does.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "brenvo_rtp.hpp"
#include "duplicate_window.h"
#include "field_lists.h"
#include "handle_registry.h"
#include "interarrival_jitter.h"
#include "packet_parser.h"
#include "packetizer.h"
#include "playout_buffer.h"
#include "rtp_packets.h"
#include "sequence_tracker.h"
#include "stream_intake.h"
#include "transit_window.h"

namespace {

using brenvo::View;
using brenvo_test::Bytes;

TEST(RtpWrapper, PacketizesAndPlaysAsTheObjectsBehindItsHandles) {
    brenvo::rtp::PacketizerConfig pc = brenvo::rtp::packetizer_defaults();
    pc.given = BRENVO_RTP_GIVEN_SSRC | BRENVO_RTP_GIVEN_SEQUENCE | BRENVO_RTP_GIVEN_TIMESTAMP;
    pc.ssrc = 0x0A0B0C0D;
    pc.first_sequence = 65534;
    pc.first_timestamp = 4000;
    brenvo::rtp::Packetizer wrapped(pc);
    brenvo::rtp::PacketAssembler inner(pc, pc.ssrc, pc.first_sequence, pc.first_timestamp);

    brenvo::rtp::PlayoutBuffer wrapped_playout;
    brenvo::rtp::StreamPlayout inner_playout(brenvo::rtp::playout_defaults());

    std::int64_t clock_us = 0;
    // One pull of each at the clock; false at the end.
    auto pull_both = [&]() {
        brenvo::rtp::Decision x, y;
        const int status = wrapped_playout.pull(clock_us, x);
        EXPECT_EQ(status, inner_playout.pull(clock_us, y));
        EXPECT_EQ(x.kind, y.kind);
        EXPECT_EQ(x.timestamp, y.timestamp);
        clock_us += 10000;
        return status == BRENVO_RTP_OK;
    };
    int packets = 0;
    for (std::uint32_t i = 0; i < 12; i++) {
        unsigned char frame[BRENVO_FRAME_BYTES];
        brenvo_test::frame_of(4000 + 80 * i, frame);
        unsigned char a[BRENVO_RTP_MAX_PACKET_BYTES], b[BRENVO_RTP_MAX_PACKET_BYTES];
        std::size_t a_size = 0;
        ASSERT_EQ(inner.add(BRENVO_RTP_SPEECH, frame, a, sizeof a, a_size), BRENVO_RTP_OK);
        const std::size_t b_size =
            wrapped.speech(View<const unsigned char>(frame, sizeof frame), View<unsigned char>(b, sizeof b));
        ASSERT_EQ(Bytes(a, a + a_size), Bytes(b, b + b_size)) << "frame " << i;
        if (b_size == 0) continue;
        packets++;
        const std::int64_t arrival_us = 20000 * packets + (packets % 2 ? 7000 : 0);  // some jitter
        while (clock_us < arrival_us) ASSERT_TRUE(pull_both());
        EXPECT_EQ(wrapped_playout.push(View<const unsigned char>(b, b_size), arrival_us),
                  inner_playout.push(b, b_size, arrival_us));
    }
    EXPECT_EQ(packets, 6);
    EXPECT_EQ(wrapped.info().next_sequence, inner.info().next_sequence);

    wrapped_playout.finish();
    inner_playout.finish();
    for (int guard = 0; guard < 100 && pull_both(); guard++) {
    }
    BrenvoRtpStats inner_stats{};
    inner_playout.stats(inner_stats);
    const brenvo::rtp::Stats stats = wrapped_playout.stats();
    EXPECT_EQ(stats.packets, inner_stats.packets);
    EXPECT_EQ(stats.played_speech, inner_stats.played_speech);
    EXPECT_EQ(stats.played_speech, 12u);
}

}  // namespace
