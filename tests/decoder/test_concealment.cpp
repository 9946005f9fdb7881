// Real speech with lost frames: the concealed output stays bounded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "require_speech.h"
#include "speech_corpus.h"
#include "speech_roundtrip.h"

using namespace decoder_test;

namespace {

struct Levels {
    double rms = 0;
    int saturated = 0;       // samples at -32768 or 32767
    int stormy_frames = 0;   // frames with more than 4 of them
};

Levels levels(const std::vector<short>& pcm) {
    Levels l;
    double e = 0;
    for (size_t f = 0; f < pcm.size() / 80; f++) {
        int sat = 0;
        for (size_t i = 80 * f; i < 80 * (f + 1); i++) {
            e += static_cast<double>(pcm[i]) * pcm[i];
            if (pcm[i] == 32767 || pcm[i] == -32768) sat++;
        }
        l.saturated += sat;
        if (sat > 4) l.stormy_frames++;
    }
    l.rms = pcm.empty() ? 0 : std::sqrt(e / pcm.size());
    return l;
}

// How far concealment carries the signal on: over the first lost frame of
// every loss run, the energy per sample of its last 20 samples against that
// of the good frame before the run, in the decoded output.
double carried_on(const std::vector<short>& pcm, const std::vector<bool>& lost) {
    double before = 0, tail = 0;
    auto energy = [&pcm](size_t from, size_t to) {
        double e = 0;
        for (size_t i = from; i < to; i++) e += static_cast<double>(pcm[i]) * pcm[i];
        return e;
    };
    for (size_t f = 1; f < lost.size(); f++) {
        if (!lost[f] || lost[f - 1]) continue;
        before += energy(80 * (f - 1), 80 * f) / 80;
        tail += energy(80 * f + 60, 80 * f + 80) / 20;
    }
    return tail / before;
}

// Concealment neither blows up nor goes silent: the lossy stream stays below
// the clean one's level, and the concealed frames carry the signal on (above
// 0.13 on these recordings; concealment that mutes the lost frames leaves
// only the filters' ringing, below 0.05).
TEST(Concealment, LossyStreamsStayAsQuietAsTheCleanOneButNotSilent) {
    BRENVO_REQUIRE_SPEECH();
    const struct {
        Loss loss;
        const char* what;
    } patterns[] = {{Loss::Random5, "5% random"}, {Loss::Random20, "20% random"}, {Loss::Bursts, "bursts of 6"}};
    for (const std::string& name : brenvo_test::speech_file_names()) {
        const std::vector<unsigned char>& bits = encoded_speech(name);
        ASSERT_FALSE(bits.empty()) << name;
        const auto quietly = [&bits](const std::vector<bool>& lost) {  // without the LSP warnings
            testing::internal::CaptureStdout();
            std::vector<short> pcm = decode_stream(bits, lost);
            testing::internal::GetCapturedStdout();
            return pcm;
        };
        const std::vector<short> clean_pcm = quietly({});
        const Levels clean = levels(clean_pcm);
        for (const auto& p : patterns) {
            const std::vector<bool> lost = loss_mask(bits.size() / 10, p.loss);
            const std::vector<short> pcm = quietly(lost);
            const Levels l = levels(pcm);
            EXPECT_LE(l.rms, 1.1 * clean.rms) << name << ", " << p.what;
            EXPECT_LE(l.saturated, clean.saturated + 8) << name << ", " << p.what;
            EXPECT_EQ(l.stormy_frames, 0) << name << ", " << p.what;
            EXPECT_NE(pcm, clean_pcm) << name << ", " << p.what;
            EXPECT_GT(carried_on(pcm, lost), 0.08) << name << ", " << p.what;
        }
    }
}

}  // namespace
