// Real speech encoded and decoded: the decoder follows the encoder's state
// exactly, its output is pinned by golden hashes, and its quality has a floor.
// BRENVO_WRITE_GOLDEN=1 rewrites tests/golden/decoder_roundtrip.txt instead
// of checking it (only after a change that is meant to alter the output).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "G729ADecoder.h"
#include "G729AEncoder.h"
#include "golden_files.h"
#include "require_speech.h"
#include "speech_corpus.h"
#include "speech_roundtrip.h"

using brenvo::G729ADecoder;
using brenvo::G729AEncoder;
using namespace decoder_test;

namespace {

const std::vector<std::string>& names() { return brenvo_test::speech_file_names(); }

TEST(RoundTrip, DecoderStateFollowsTheEncoderFrameByFrame) {
    BRENVO_REQUIRE_SPEECH();
    // Same excitation history, quantized LSPs, LSP and gain predictor memories
    // and pitch sharpening after every frame of every recording.
    for (const std::string& name : names()) {
        const std::vector<short>& pcm = speech_frames(name);
        ASSERT_FALSE(pcm.empty()) << name;
        G729AEncoder enc;
        G729ADecoder dec;
        testing::internal::CaptureStdout();
        size_t f = 0;
        for (; f < pcm.size() / 80; f++) {
            unsigned char frame[10];
            short out[80];
            unsigned int n;
            enc.Encode(&pcm[80 * f], frame, 80, n);
            dec.Decode(frame, out, 10, n);
            const bool same = std::equal(enc.old_exc, enc.old_exc + 234, dec.old_exc) &&
                              std::equal(enc.lsp_old_q, enc.lsp_old_q + 10, dec.lsp_old) &&
                              std::equal(&enc.freq_prev[0][0], &enc.freq_prev[0][0] + 40, &dec.freq_prev[0][0]) &&
                              std::equal(enc.past_qua_en, enc.past_qua_en + 4, dec.past_qua_en) &&
                              enc.sharp == dec.sharp;
            if (!same) break;
        }
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(f, pcm.size() / 80) << name << ": decoder state left the encoder's at frame " << f;
    }
}

// ---- Golden hashes ----

constexpr size_t kBlockFrames = 100;

const brenvo_test::DecodedGoldenFile& speech_golden() {
    static const brenvo_test::DecodedGoldenFile file(
        brenvo_test::golden_dir() + "/decoder_roundtrip.txt", kBlockFrames, 12,
        "# Decoder output on real speech: each recording encoded in one stream, then decoded\n"
        "# cleanly (clean/) and with 5% of the frames lost by a fixed pattern (loss5/).\n"
        "# case frames sha256(frames) sha256(pcm, 16-bit little-endian) digests of 100-frame blocks\n");
    return file;
}

brenvo_test::DecodedCase measure(const std::string& name, Loss loss, const char* tag) {
    const std::vector<unsigned char>& bits = encoded_speech(name);
    testing::internal::CaptureStdout();
    const std::vector<short> pcm = decode_stream(bits, loss_mask(bits.size() / 10, loss));
    testing::internal::GetCapturedStdout();
    return speech_golden().measure(std::string(tag) + "/" + name, bits, pcm);
}

TEST(RoundTrip, DecodedSpeechMatchesTheGoldenHashes) {
    BRENVO_REQUIRE_SPEECH();
    std::vector<brenvo_test::DecodedCase> now;
    for (const std::string& name : names()) now.push_back(measure(name, Loss::None, "clean"));
    for (const std::string& name : names()) now.push_back(measure(name, Loss::Random5, "loss5"));
    if (speech_golden().check_or_write(now)) GTEST_SKIP() << "wrote the golden file";
}

// ---- Quality floor ----

// Segmental SNR in dB over 80-sample segments of ref against out delayed by
// delay samples; segments quieter than an RMS of 100 are skipped, each
// segment's figure is held within -10..35 dB.
double segmental_snr(const std::vector<short>& ref, const std::vector<short>& out, size_t delay) {
    double sum = 0;
    int count = 0;
    for (size_t s = 0; (s + 1) * 80 + delay <= out.size(); s++) {
        double es = 0, en = 0;
        for (size_t i = s * 80; i < (s + 1) * 80; i++) {
            const double x = ref[i], e = ref[i] - static_cast<double>(out[i + delay]);
            es += x * x;
            en += e * e;
        }
        if (es < 80.0 * 100 * 100) continue;
        sum += std::min(35.0, std::max(-10.0, 10 * std::log10(es / std::max(en, 1.0))));
        count++;
    }
    return count ? sum / count : -100;
}

size_t best_delay(const std::vector<short>& ref, const std::vector<short>& out, size_t max_delay) {
    size_t best = 0;
    double best_c = -1e300;
    for (size_t d = 0; d <= max_delay; d++) {
        double c = 0;
        for (size_t i = 0; i + d < out.size(); i++) c += static_cast<double>(ref[i]) * out[i + d];
        if (c > best_c) best_c = c, best = d;
    }
    return best;
}

TEST(RoundTrip, SegmentalSnrAgainstTheHighPassedInputHasAFloor) {
    BRENVO_REQUIRE_SPEECH();
    // The reference is the input through the codec's two high-pass filters
    // (the encoder's 140 Hz input filter with its halving, the decoder's
    // 100 Hz output filter with its doubling), which no codec undoes; what
    // is left is the coding and post-filter distortion.
    for (const std::string& name : names()) {
        std::vector<short> ref = speech_frames(name);
        G729AEncoder hp_in;
        G729ADecoder hp_out;
        for (size_t f = 0; f < ref.size() / 80; f++) {
            hp_in.Pre_Process(&ref[80 * f], 80);
            hp_out.Post_Process(&ref[80 * f], 80);
        }
        testing::internal::CaptureStdout();
        const std::vector<short> out = decode_stream(encoded_speech(name), {});
        testing::internal::GetCapturedStdout();

        const size_t delay = best_delay(ref, out, 200);
        const double snr = segmental_snr(ref, out, delay);
        std::printf("%-11s delay %zu samples, segmental SNR %.2f dB\n", name.c_str(), delay, snr);
        EXPECT_EQ(delay, 40u) << name;  // the encoder's 40-sample look-ahead
        EXPECT_GT(snr, 4.0) << name;
    }
}

}  // namespace
