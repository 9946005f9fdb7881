// The playout buffer fed arbitrary packet sequences and arrival times, its
// decisions rendered through a decoder. The first two bytes choose the
// settings; then each step is one op byte:
//   op & 3 == 0  pull, the clock first advanced by 5 ms x ((op >> 2) & 7);
//   op & 3 == 1  a crafted packet from the next 5 bytes: sequence step
//                (signed), timestamp step in frames (signed), flags (marker,
//                SID, other SSRC, other payload type, CSRCs, extension,
//                padding, a jump of hours), frame count (0-21) and arrival
//                step in ms; its frames carry their own timestamp;
//   op & 3 == 2  a raw packet: a length byte, then that many bytes;
//   op & 3 == 3  finish, or the statistics.
// Checked: every status is one the header names for the call, pulls decide
// by arrival until finish and end after it, decisions are well-formed, a
// crafted speech frame plays at its own timestamp, and the counts of
// decisions add up.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "brenvo.h"
#include "brenvo_rtp.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

struct Input {
    const uint8_t* data;
    size_t size, pos = 0;
    uint8_t next() { return pos < size ? data[pos++] : 0; }
};

void put32(std::vector<unsigned char>& b, uint32_t v) {
    for (int i = 3; i >= 0; i--) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

bool push_status_ok(int s) {
    return s == BRENVO_RTP_OK || BRENVO_RTP_IS_MALFORMED(s) || s == BRENVO_RTP_RTCP ||
           s == BRENVO_RTP_OTHER_PAYLOAD_TYPE || s == BRENVO_RTP_DUPLICATE || s == BRENVO_RTP_LATE ||
           s == BRENVO_RTP_SEQUENCE_JUMP || s == BRENVO_RTP_OVERFLOW;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    static const unsigned kDelays[] = {0, 20, 60, 100, 200, 500, 1000, 5000};
    static const unsigned kGaps[] = {100, 300, 1000, 3000, 10000, 60000, 600000, 150};
    static const unsigned kConceal[] = {0, 10, 60, 200, 1000, 3000, 600000, 100};
    const uint8_t a = in.next(), b = in.next();
    BrenvoRtpPlayoutConfig config;
    Brenvo_rtp_playout_defaults(&config, (a & 1) ? BRENVO_RTP_BY_TIMESTAMP : BRENVO_RTP_BY_ARRIVAL);
    config.adaptive = (a >> 1) & 1;
    config.delay_ms = kDelays[(a >> 2) & 7];
    config.min_delay_ms = config.delay_ms < 20 ? config.delay_ms : 20;
    config.max_delay_ms = config.delay_ms > 500 ? config.delay_ms : 500;
    config.max_gap_ms = kGaps[a >> 5];
    config.max_conceal_ms = kConceal[b & 7];
    config.payload_type = (b & 8) ? 96 : BRENVO_RTP_PAYLOAD_TYPE;
    const bool by_arrival = config.mode == BRENVO_RTP_BY_ARRIVAL;

    unsigned long playout = 0;
    check(Brenvo_rtp_init_playout(&config, &playout) == BRENVO_RTP_OK);
    const unsigned long decoder = Brenvo_init_decoder();
    check(decoder != 0);

    int64_t clock = 1000000;
    uint16_t seq = 1000;
    uint32_t ts = 5000;
    bool finished = false, ended = false, raw_pushed = false;
    uint64_t decisions = 0;
    short samples[BRENVO_FRAME_SAMPLES];

    auto pull = [&]() {
        BrenvoRtpDecision d;
        const int s = Brenvo_rtp_playout_pull(playout, clock, &d);
        if (ended) check(s == BRENVO_RTP_END);
        if (!finished) check(by_arrival ? s == BRENVO_RTP_OK : (s == BRENVO_RTP_OK || s == BRENVO_RTP_NOT_READY));
        else check(s == BRENVO_RTP_OK || s == BRENVO_RTP_END);
        if (s == BRENVO_RTP_END) ended = true;
        if (s != BRENVO_RTP_OK) return false;
        decisions++;
        check(d.kind == BRENVO_RTP_SPEECH || d.kind == BRENVO_RTP_LOST || d.kind == BRENVO_RTP_SILENCE);
        check(d.kind == BRENVO_RTP_SILENCE || (d.fade == 0 && d.sid == 0));
        if (d.kind == BRENVO_RTP_SPEECH && !raw_pushed) {
            const uint32_t own = (uint32_t{d.frame[0]} << 24) | (d.frame[1] << 16) | (d.frame[2] << 8) | d.frame[3];
            check(own == d.timestamp);
        }
        check(Brenvo_rtp_render(decoder, &d, samples) == BRENVO_RTP_OK);
        return true;
    };

    while (in.pos < in.size) {
        const uint8_t op = in.next();
        switch (op & 3) {
            case 0:
                clock += 5000 * ((op >> 2) & 7);
                pull();
                break;
            case 1: {
                const int8_t seq_step = static_cast<int8_t>(in.next());
                const int8_t ts_step = static_cast<int8_t>(in.next());
                const uint8_t flags = in.next();
                const int frames = in.next() % 22;
                clock += in.next() * 1000;
                seq = static_cast<uint16_t>(seq + seq_step);
                ts += static_cast<uint32_t>(80 * ts_step) + ((flags & 0x80) ? 8000u * 3600 : 0u);
                std::vector<unsigned char> p;
                const int csrcs = (flags & 0x10) ? 2 : 0;
                p.push_back(static_cast<unsigned char>(0x80 | ((flags & 0x40) ? 0x20 : 0) | ((flags & 0x20) ? 0x10 : 0) |
                                                       csrcs));
                const int pt = (flags & 8) ? 0 : config.payload_type;
                p.push_back(static_cast<unsigned char>(((flags & 1) ? 0x80 : 0) | pt));
                p.push_back(static_cast<unsigned char>(seq >> 8));
                p.push_back(static_cast<unsigned char>(seq));
                put32(p, ts);
                put32(p, (flags & 4) ? 0xBBBB : 0xAAAA);
                for (int i = 0; i < csrcs; i++) put32(p, 7);
                if (flags & 0x20) put32(p, 0xBEDE0000);  // an extension of no words
                for (int f = 0; f < frames; f++) {
                    put32(p, ts + 80u * static_cast<uint32_t>(f));
                    for (int i = 4; i < BRENVO_FRAME_BYTES; i++) p.push_back(0x5A);
                }
                if (flags & 2) p.insert(p.end(), {0x11, 0x22});
                if (flags & 0x40) p.insert(p.end(), {0, 0, 3});
                const int s = Brenvo_rtp_playout_push(playout, p.data(), p.size(), clock);
                check(finished ? s == BRENVO_RTP_ERR_FINISHED : push_status_ok(s));
                ts += 80u * static_cast<uint32_t>(frames + ((flags & 2) ? 1 : 0));
                break;
            }
            case 2: {
                const size_t n = in.next();
                const size_t take = n < in.size - in.pos ? n : in.size - in.pos;
                std::vector<unsigned char> p(data + in.pos, data + in.pos + take);
                in.pos += take;
                raw_pushed = true;
                const int s = Brenvo_rtp_playout_push(playout, p.data(), p.size(), clock);
                check(finished ? s == BRENVO_RTP_ERR_FINISHED : push_status_ok(s));
                break;
            }
            default:
                if (op & 4) {
                    check(Brenvo_rtp_playout_finish(playout) == BRENVO_RTP_OK);
                    finished = true;
                } else {
                    BrenvoRtpStats st;
                    check(Brenvo_rtp_playout_stats(playout, &st) == BRENVO_RTP_OK);
                    check(st.played_speech + st.played_lost + st.played_silence == decisions);
                }
                break;
        }
    }
    check(Brenvo_rtp_playout_finish(playout) == BRENVO_RTP_OK);
    finished = true;
    // Runs of silence can be long (the arrival times span minutes at most here).
    for (long guard = 0; guard < 4000000 && pull(); guard++) clock += 10000;
    check(ended);
    BrenvoRtpStats st;
    check(Brenvo_rtp_playout_stats(playout, &st) == BRENVO_RTP_OK);
    check(st.played_speech + st.played_lost + st.played_silence == decisions);
    check(Brenvo_rtp_release_playout(playout) == BRENVO_RTP_OK);
    check(Brenvo_release_decoder(decoder) == 1);
    return 0;
}
