// Cost of the handle functions per call with 8 threads calling at once, each
// thread on its own encoder or decoder: whole frames through the handles, and
// calls that the checks refuse at each stage, which show the checks' own cost.
#include <benchmark/benchmark.h>

#include <vector>

#include "brenvo.h"
#include "speech_corpus.h"

namespace {

constexpr int kThreads = 8;

const std::vector<short>& speech() {
    static const std::vector<short> x = [] {
        std::vector<short> pcm;
        brenvo_test::read_speech("hts1a", pcm);
        pcm.resize(pcm.size() / BRENVO_FRAME_SAMPLES * BRENVO_FRAME_SAMPLES);
        return pcm;
    }();
    return x;
}

void BM_EncoderHandleFrame(benchmark::State& state) {
    const std::vector<short>& x = speech();
    if (x.empty()) {
        state.SkipWithError("no speech recording (apt-get install codec2-examples)");
        return;
    }
    const unsigned long h = Brenvo_init_encoder();
    unsigned char frame[BRENVO_FRAME_BYTES];
    size_t pos = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Brenvo_encoder(h, &x[pos], frame));
        pos += BRENVO_FRAME_SAMPLES;
        if (pos == x.size()) pos = 0;
    }
    Brenvo_release_encoder(h);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncoderHandleFrame)->Threads(kThreads);

void BM_DecoderHandleLostFrame(benchmark::State& state) {
    const unsigned long h = Brenvo_init_decoder();
    short out[BRENVO_FRAME_SAMPLES];
    for (auto _ : state) {
        benchmark::DoNotOptimize(Brenvo_decoder_lost(h, out));
        benchmark::ClobberMemory();
    }
    Brenvo_release_decoder(h);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecoderHandleLostFrame)->Threads(kThreads);

// A live handle and a null buffer: the pointer checks only, no lookup.
void BM_NullBufferCall(benchmark::State& state) {
    const unsigned long h = Brenvo_init_decoder();
    for (auto _ : state) benchmark::DoNotOptimize(Brenvo_decoder_lost(h, nullptr));
    Brenvo_release_decoder(h);
}
BENCHMARK(BM_NullBufferCall)->Threads(kThreads);

// A live handle of the other kind: the full lookup (shared lock, hash set,
// tag), then refused; this is what the checks add to every coding call.
void BM_WrongKindCall(benchmark::State& state) {
    const unsigned long h = Brenvo_init_encoder();
    short out[BRENVO_FRAME_SAMPLES];
    for (auto _ : state) benchmark::DoNotOptimize(Brenvo_decoder_lost(h, out));
    Brenvo_release_encoder(h);
}
BENCHMARK(BM_WrongKindCall)->Threads(kThreads);

// The null handle: refused before any lookup.
void BM_NullHandleCall(benchmark::State& state) {
    short out[BRENVO_FRAME_SAMPLES];
    for (auto _ : state) benchmark::DoNotOptimize(Brenvo_decoder_lost(0, out));
}
BENCHMARK(BM_NullHandleCall)->Threads(kThreads);

}  // namespace
