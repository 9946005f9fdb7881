// Encoder cost per 80-sample frame on real speech, one stream.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "G729AEncoder.h"
#include "speech_corpus.h"

namespace {

// A few minutes of the corpus, concatenated, as whole frames.
const std::vector<short>& corpus() {
    static const std::vector<short> speech = [] {
        std::vector<short> all;
        if (!brenvo_test::read_corpus(all)) std::exit(1);
        return all;
    }();
    return speech;
}

void BM_EncodeFrame(benchmark::State& state) {
    const std::vector<short>& x = corpus();
    brenvo::G729AEncoder enc;
    unsigned char frame[10];
    size_t pos = 0;
    for (auto _ : state) {
        unsigned int n = 0;
        enc.Encode(&x[pos], frame, 80, n);
        benchmark::DoNotOptimize(frame);
        pos += 80;
        if (pos + 80 > x.size()) pos = 0;
    }
    state.SetItemsProcessed(state.iterations());  // items = frames
}
BENCHMARK(BM_EncodeFrame);

}  // namespace
