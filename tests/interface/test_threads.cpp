// Many channels on many threads: 64 encoders and 64 decoders spread over 8
// threads, each thread interleaving frames across its own objects. Every
// stream must come out exactly as when it is coded alone on one thread. Run
// under ThreadSanitizer in CI (-DBRENVO_SANITIZE=thread).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "brenvo.h"
#include "require_speech.h"
#include "speech_corpus.h"

namespace {

constexpr int kThreads = 8;
constexpr int kStreams = 64;        // of each kind
constexpr int kFrames = 200;        // 2 s of speech per stream
constexpr int kSamples = kFrames * BRENVO_FRAME_SAMPLES;

using Pcm = std::vector<short>;
using Bits = std::vector<unsigned char>;

// Stream i: recording i % n, from a different start per round, looped.
std::vector<Pcm> make_inputs() {
    const auto& names = brenvo_test::speech_file_names();
    std::vector<Pcm> inputs(kStreams);
    for (int i = 0; i < kStreams; i++) {
        const size_t n = names.size();
        Pcm file;
        EXPECT_TRUE(brenvo_test::read_speech(names[i % n], file)) << names[i % n];
        if (file.empty()) file.assign(1, 0);
        const size_t offset = static_cast<size_t>(i / n) * 4567;
        inputs[i].resize(kSamples);
        for (int k = 0; k < kSamples; k++) inputs[i][k] = file[(offset + k) % file.size()];
    }
    return inputs;
}

// How decoder stream i gets frame k: 0 decode it, 1 call the lost-frame
// function, 2 pass ten zero bytes, 3 pass it with a flipped bit.
int damage(int i, int k) {
    if ((k * 7 + i) % 23 == 0) return 1;
    if ((k + 3 * i) % 31 == 0) return 2;
    if ((k * 5 + i) % 37 == 0) return 3;
    return 0;
}

void encode_frame(unsigned long h, const Pcm& in, int k, Bits& out) {
    ASSERT_EQ(Brenvo_encoder(h, &in[k * BRENVO_FRAME_SAMPLES], &out[k * BRENVO_FRAME_BYTES]), 1);
}

void decode_frame(unsigned long h, int i, const Bits& in, int k, Pcm& out) {
    short* const samples = &out[k * BRENVO_FRAME_SAMPLES];
    unsigned char frame[BRENVO_FRAME_BYTES];
    for (int b = 0; b < BRENVO_FRAME_BYTES; b++) frame[b] = in[k * BRENVO_FRAME_BYTES + b];
    switch (damage(i, k)) {
        case 1:
            ASSERT_EQ(Brenvo_decoder_lost(h, samples), 1);
            return;
        case 2:
            for (unsigned char& b : frame) b = 0;
            break;
        case 3:
            frame[(k + i) % BRENVO_FRAME_BYTES] ^= static_cast<unsigned char>(1u << (i % 8));
            break;
    }
    ASSERT_EQ(Brenvo_decoder(h, frame, samples), 1);
}

}  // namespace

TEST(Threads, SixtyFourChannelsEachWayOnEightThreadsMatchTheStreamsCodedAlone) {
    BRENVO_REQUIRE_SPEECH();
    const std::vector<Pcm> inputs = make_inputs();

    // References: one stream at a time, one object each, on this thread.
    std::vector<Bits> ref_bits(kStreams, Bits(kFrames * BRENVO_FRAME_BYTES));
    std::vector<Pcm> ref_pcm(kStreams, Pcm(kSamples));
    for (int i = 0; i < kStreams; i++) {
        const unsigned long enc = Brenvo_init_encoder();
        for (int k = 0; k < kFrames; k++) encode_frame(enc, inputs[i], k, ref_bits[i]);
        Brenvo_release_encoder(enc);
        const unsigned long dec = Brenvo_init_decoder();
        for (int k = 0; k < kFrames; k++) decode_frame(dec, i, ref_bits[i], k, ref_pcm[i]);
        Brenvo_release_decoder(dec);
    }

    // Thread t owns streams t, t + 8, ...: it creates their objects and codes
    // frame k of all of them before frame k + 1 of any.
    std::vector<Bits> got_bits(kStreams, Bits(kFrames * BRENVO_FRAME_BYTES));
    std::vector<Pcm> got_pcm(kStreams, Pcm(kSamples));
    std::atomic<int> waiting{kThreads};
    auto work = [&](int t) {
        std::vector<int> mine;
        for (int i = t; i < kStreams; i += kThreads) mine.push_back(i);
        std::vector<unsigned long> enc, dec;
        for (size_t j = 0; j < mine.size(); j++) {
            enc.push_back(Brenvo_init_encoder());
            dec.push_back(Brenvo_init_decoder());
        }
        waiting--;
        while (waiting.load() > 0) std::this_thread::yield();  // all threads start together
        for (int k = 0; k < kFrames; k++) {
            for (size_t j = 0; j < mine.size(); j++) encode_frame(enc[j], inputs[mine[j]], k, got_bits[mine[j]]);
            for (size_t j = 0; j < mine.size(); j++)
                decode_frame(dec[j], mine[j], ref_bits[mine[j]], k, got_pcm[mine[j]]);
        }
        for (size_t j = 0; j < mine.size(); j++) {
            Brenvo_release_encoder(enc[j]);
            Brenvo_release_decoder(dec[j]);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) threads.emplace_back(work, t);
    for (std::thread& th : threads) th.join();

    for (int i = 0; i < kStreams; i++) {
        EXPECT_TRUE(got_bits[i] == ref_bits[i]) << "encoder stream " << i;
        EXPECT_TRUE(got_pcm[i] == ref_pcm[i]) << "decoder stream " << i;
    }
}
