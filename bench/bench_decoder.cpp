// Decoder speed: ns per 10 ms frame on real speech, on lost frames, and on
// random bytes (damaged packets).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "G729ADecoder.h"
#include "G729AEncoder.h"
#include "speech_corpus.h"

namespace {

// The whole corpus encoded once, one stream per recording, frames back to back.
const std::vector<unsigned char>& speech_frames() {
    // Built on the first call and kept, so the corpus is encoded before the timed loop of run()
    // and not within it.
    static const std::vector<unsigned char> bits = [] {
        std::vector<unsigned char> out;
        std::vector<short> pcm;
        for (const auto& name : brenvo_test::speech_file_names()) {
            if (!brenvo_test::read_speech(name, pcm)) continue;
            brenvo::G729AEncoder enc;
            // 80 samples make 10 bytes, and the division drops a part frame: 200 samples give 2
            // frames, 20 bytes.
            std::vector<unsigned char> frames(pcm.size() / 80 * 10);
            unsigned int n = 0;
            enc.Encode(pcm.data(), frames.data(), static_cast<int>(pcm.size()), n);
            out.insert(out.end(), frames.begin(), frames.end());
        }
        return out;
    }();
    return bits;
}

// One decoder goes through the frames and starts again at the first after the last, so its state
// carries over between recordings and rounds.
void run(benchmark::State& state, const std::vector<unsigned char>& bits) {
    if (bits.empty()) {
        state.SkipWithError("no speech recordings");
        return;
    }
    brenvo::G729ADecoder dec;
    short out[80];
    const size_t frames = bits.size() / 10;
    size_t f = 0;
    for (auto _ : state) {
        unsigned int n;
        dec.Decode(&bits[10 * f], out, 10, n);
        benchmark::DoNotOptimize(out);
        if (++f == frames) f = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_DecodeSpeech(benchmark::State& state) { run(state, speech_frames()); }
BENCHMARK(BM_DecodeSpeech);

void BM_DecodeRandomBytes(benchmark::State& state) {
    // The fixed seed gives the same bytes on each run, so timings can be compared.
    std::mt19937 rng(1);
    std::vector<unsigned char> bits(10 * 1000);
    for (unsigned char& b : bits) b = static_cast<unsigned char>(rng() >> 24);
    run(state, bits);
}
BENCHMARK(BM_DecodeRandomBytes);

// This decoder never gets a received frame, so what is timed is an unbroken loss from a fresh
// start.
void BM_DecodeLost(benchmark::State& state) {
    brenvo::G729ADecoder dec;
    short out[80];
    for (auto _ : state) {
        dec.DecodeLost(out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeLost);

}  // namespace
