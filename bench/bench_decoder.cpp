// Decoder speed: ns per 10 ms frame on real speech, on lost frames, and on
// random bytes (damaged packets).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "G729ADecoder.h"
#include "G729AEncoder.h"

namespace {

// hts1a encoded once: 300 frames of real speech.
const std::vector<unsigned char>& speech_frames() {
    static const std::vector<unsigned char> bits = [] {
        std::vector<unsigned char> out;
        std::FILE* f = std::fopen(BRENVO_SPEECH_DIR "/hts1a.raw", "rb");
        if (!f) return out;
        std::vector<short> pcm(80);
        brenvo::G729AEncoder enc;
        unsigned char frame[10];
        while (std::fread(pcm.data(), 2, 80, f) == 80) {
            unsigned int n;
            enc.Encode(pcm.data(), frame, 80, n);
            out.insert(out.end(), frame, frame + 10);
        }
        std::fclose(f);
        return out;
    }();
    return bits;
}

void run(benchmark::State& state, const std::vector<unsigned char>& bits) {
    if (bits.empty()) {
        state.SkipWithError("no speech recording");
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
    std::mt19937 rng(1);
    std::vector<unsigned char> bits(10 * 1000);
    for (unsigned char& b : bits) b = static_cast<unsigned char>(rng() >> 24);
    run(state, bits);
}
BENCHMARK(BM_DecodeRandomBytes);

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

BENCHMARK_MAIN();
