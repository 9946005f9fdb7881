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

TEST(Concealment, LossyStreamsStayAsQuietAsTheCleanOne) {
    BRENVO_REQUIRE_SPEECH();
    const struct {
        Loss loss;
        const char* what;
    } patterns[] = {{Loss::Random5, "5% random"}, {Loss::Random20, "20% random"}, {Loss::Bursts, "bursts of 6"}};
    for (const std::string& name : brenvo_test::speech_file_names()) {
        const std::vector<unsigned char>& bits = encoded_speech(name);
        ASSERT_FALSE(bits.empty()) << name;
        testing::internal::CaptureStdout();
        const std::vector<short> clean_pcm = decode_stream(bits, {});
        const Levels clean = levels(clean_pcm);
        for (const auto& p : patterns) {
            const std::vector<bool> lost = loss_mask(bits.size() / 10, p.loss);
            const std::vector<short> pcm = decode_stream(bits, lost);
            const Levels l = levels(pcm);
            EXPECT_LE(l.rms, 1.1 * clean.rms) << name << ", " << p.what;
            EXPECT_LE(l.saturated, clean.saturated + 8) << name << ", " << p.what;
            EXPECT_EQ(l.stormy_frames, 0) << name << ", " << p.what;
            EXPECT_NE(pcm, clean_pcm) << name << ", " << p.what;
        }
        testing::internal::GetCapturedStdout();
    }
}

}  // namespace
