// Cost of the RTP layer per packet and per 10 ms frame: reading a packet,
// packetizing, the playout buffer in both modes (with jittered, reordered
// arrivals and a lost packet in 50), and the whole receiving path with the
// decoder, to set the layer's share against decoding.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "brenvo.h"
#include "brenvo_rtp.h"

namespace {

struct Arrival {
    std::vector<unsigned char> bytes;
    std::int64_t arrival_us;
};

// 20 ms packets of the frames of an encoded square wave, up to 30 ms of
// arrival jitter, one packet in 50 lost: `packets` of them.
const std::vector<Arrival>& stream() {
    static const std::vector<Arrival> arrivals = [] {
        std::vector<Arrival> out;
        BrenvoRtpPacketizerConfig pc;
        Brenvo_rtp_packetizer_defaults(&pc);
        unsigned long tx = 0;
        Brenvo_rtp_init_packetizer(&pc, &tx);
        const unsigned long enc = Brenvo_init_encoder();
        short pcm[BRENVO_FRAME_SAMPLES];
        unsigned char frame[BRENVO_FRAME_BYTES], packet[BRENVO_RTP_MAX_PACKET_BYTES];
        std::uint32_t lcg = 1;
        for (int f = 0; f < 20000; f++) {
            for (int i = 0; i < BRENVO_FRAME_SAMPLES; i++)
                pcm[i] = static_cast<short>((f * BRENVO_FRAME_SAMPLES + i) % 40 < 20 ? 3000 : -3000);
            Brenvo_encoder(enc, pcm, frame);
            size_t size = 0;
            Brenvo_rtp_packetize(tx, BRENVO_RTP_SPEECH, frame, packet, sizeof packet, &size);
            if (size == 0 || (f / 2) % 50 == 17) continue;
            lcg = lcg * 1103515245 + 12345;
            out.push_back({std::vector<unsigned char>(packet, packet + size),
                           std::int64_t{10000} * f + (lcg >> 16) % 30000});
        }
        std::stable_sort(out.begin(), out.end(),
                         [](const Arrival& a, const Arrival& b) { return a.arrival_us < b.arrival_us; });
        Brenvo_release_encoder(enc);
        Brenvo_rtp_release_packetizer(tx);
        return out;
    }();
    return arrivals;
}

void BM_RtpParse(benchmark::State& state) {
    const std::vector<Arrival>& s = stream();
    BrenvoRtpPacket packet;
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Brenvo_rtp_parse(s[k].bytes.data(), s[k].bytes.size(), 18, &packet));
        if (++k == s.size()) k = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RtpParse);

void BM_RtpPacketizeFrame(benchmark::State& state) {
    BrenvoRtpPacketizerConfig pc;
    Brenvo_rtp_packetizer_defaults(&pc);
    unsigned long tx = 0;
    Brenvo_rtp_init_packetizer(&pc, &tx);
    unsigned char frame[BRENVO_FRAME_BYTES] = {1, 2, 3}, packet[BRENVO_RTP_MAX_PACKET_BYTES];
    size_t size = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Brenvo_rtp_packetize(tx, BRENVO_RTP_SPEECH, frame, packet, sizeof packet, &size));
        benchmark::ClobberMemory();
    }
    Brenvo_rtp_release_packetizer(tx);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RtpPacketizeFrame);

// One iteration: the whole stream through a new buffer; items are frames.
// With `decode`, every decision is rendered through a decoder as well.
void playout(benchmark::State& state, int mode, bool decode) {
    const std::vector<Arrival>& s = stream();
    BrenvoRtpPlayoutConfig config;
    Brenvo_rtp_playout_defaults(&config, mode);
    std::int64_t frames = 0;
    short pcm[BRENVO_FRAME_SAMPLES];
    for (auto _ : state) {
        unsigned long rx = 0;
        Brenvo_rtp_init_playout(&config, &rx);
        const unsigned long dec = decode ? Brenvo_init_decoder() : 0;
        BrenvoRtpDecision d;
        std::int64_t clock = s.front().arrival_us;
        auto take = [&](int status) {
            if (status != BRENVO_RTP_OK) return false;
            if (decode) Brenvo_rtp_render(dec, &d, pcm);
            frames++;
            return true;
        };
        for (const Arrival& a : s) {
            if (mode == BRENVO_RTP_BY_ARRIVAL)
                for (; clock < a.arrival_us; clock += 10000) take(Brenvo_rtp_playout_pull(rx, clock, &d));
            Brenvo_rtp_playout_push(rx, a.bytes.data(), a.bytes.size(), a.arrival_us);
            if (mode == BRENVO_RTP_BY_TIMESTAMP)
                while (take(Brenvo_rtp_playout_pull(rx, 0, &d))) {
                }
        }
        Brenvo_rtp_playout_finish(rx);
        while (take(Brenvo_rtp_playout_pull(rx, clock, &d))) clock += 10000;
        Brenvo_rtp_release_playout(rx);
        if (decode) Brenvo_release_decoder(dec);
    }
    state.SetItemsProcessed(frames);
}

void BM_RtpPlayoutByTimestamp(benchmark::State& state) { playout(state, BRENVO_RTP_BY_TIMESTAMP, false); }
void BM_RtpPlayoutByArrival(benchmark::State& state) { playout(state, BRENVO_RTP_BY_ARRIVAL, false); }
void BM_RtpReceiveAndDecodeByTimestamp(benchmark::State& state) { playout(state, BRENVO_RTP_BY_TIMESTAMP, true); }
BENCHMARK(BM_RtpPlayoutByTimestamp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtpPlayoutByArrival)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtpReceiveAndDecodeByTimestamp)->Unit(benchmark::kMillisecond);

}  // namespace
