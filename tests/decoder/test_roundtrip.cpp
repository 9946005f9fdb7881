// Real speech encoded and decoded: the decoder follows the encoder's state
// exactly, its output is pinned by golden hashes, and its quality has a floor.
// BRENVO_WRITE_GOLDEN=1 rewrites tests/golden/decoder_roundtrip.txt instead
// of checking it (only after a change that is meant to alter the output).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "G729ADecoder.h"
#include "G729AEncoder.h"
#include "require_speech.h"
#include "sha256.h"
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

struct GoldenCase {
    std::string key;  // "clean/<name>" or "loss5/<name>"
    size_t frames;
    std::string bits_sha, pcm_sha;
    std::vector<std::string> blocks;  // 12 hex digits of SHA-256 per 100 frames of PCM
};

constexpr size_t kBlockFrames = 100;

GoldenCase measure(const std::string& name, Loss loss, const char* tag) {
    const std::vector<unsigned char>& bits = encoded_speech(name);
    const size_t frames = bits.size() / 10;
    testing::internal::CaptureStdout();
    const std::vector<unsigned char> pcm = le_bytes(decode_stream(bits, loss_mask(frames, loss)));
    testing::internal::GetCapturedStdout();
    GoldenCase g{std::string(tag) + "/" + name, frames, brenvo_test::sha256_hex(bits.data(), bits.size()),
                 brenvo_test::sha256_hex(pcm.data(), pcm.size()), {}};
    const size_t block_bytes = kBlockFrames * 160;
    for (size_t at = 0; at < pcm.size(); at += block_bytes)
        g.blocks.push_back(brenvo_test::sha256_hex(&pcm[at], std::min(block_bytes, pcm.size() - at)).substr(0, 12));
    return g;
}

std::vector<GoldenCase> measure_all() {
    std::vector<GoldenCase> all;
    for (const std::string& name : names()) all.push_back(measure(name, Loss::None, "clean"));
    for (const std::string& name : names()) all.push_back(measure(name, Loss::Random5, "loss5"));
    return all;
}

const std::string kGoldenPath = std::string(BRENVO_SOURCE_DIR) + "/tests/golden/decoder_roundtrip.txt";

void write_golden(const std::vector<GoldenCase>& all) {
    std::ofstream out(kGoldenPath);
    out << "# Decoder output on real speech: each recording encoded in one stream, then decoded\n"
           "# cleanly (clean/) and with 5% of the frames lost by a fixed pattern (loss5/).\n"
           "# case frames sha256(frames) sha256(pcm, 16-bit little-endian) digests of 100-frame blocks\n";
    for (const GoldenCase& g : all) {
        out << g.key << ' ' << g.frames << ' ' << g.bits_sha << ' ' << g.pcm_sha << ' ';
        for (size_t i = 0; i < g.blocks.size(); i++) out << (i ? "," : "") << g.blocks[i];
        out << '\n';
    }
}

std::map<std::string, GoldenCase> read_golden() {
    std::map<std::string, GoldenCase> all;
    std::ifstream in(kGoldenPath);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        GoldenCase g;
        std::string blocks;
        ls >> g.key >> g.frames >> g.bits_sha >> g.pcm_sha >> blocks;
        std::istringstream bs(blocks);
        for (std::string b; std::getline(bs, b, ',');) g.blocks.push_back(b);
        all[g.key] = g;
    }
    return all;
}

TEST(RoundTrip, DecodedSpeechMatchesTheGoldenHashes) {
    BRENVO_REQUIRE_SPEECH();
    const std::vector<GoldenCase> now = measure_all();
    const char* write = std::getenv("BRENVO_WRITE_GOLDEN");
    if (write && std::string(write) == "1") {
        write_golden(now);
        GTEST_SKIP() << "wrote " << kGoldenPath;
    }
    const std::map<std::string, GoldenCase> golden = read_golden();
    ASSERT_FALSE(golden.empty()) << "cannot read " << kGoldenPath;
    for (const GoldenCase& g : now) {
        const auto it = golden.find(g.key);
        ASSERT_NE(it, golden.end()) << g.key << " missing from " << kGoldenPath;
        const GoldenCase& want = it->second;
        ASSERT_EQ(g.frames, want.frames) << g.key;
        if (g.bits_sha != want.bits_sha) {
            ADD_FAILURE() << g.key << ": the encoder's frames changed, so the decoder cannot be judged here";
            continue;
        }
        if (g.pcm_sha == want.pcm_sha) continue;
        size_t b = 0;
        while (b < g.blocks.size() && b < want.blocks.size() && g.blocks[b] == want.blocks[b]) b++;
        ADD_FAILURE() << g.key << ": decoded PCM differs, first in frames " << b * kBlockFrames << ".."
                      << std::min(g.frames, (b + 1) * kBlockFrames) - 1;
    }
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
