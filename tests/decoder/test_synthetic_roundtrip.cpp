// The rare-path net: the synthetic signals and hts1a at three levels through
// the encoder, and bitstreams made for the decoder, each decoded cleanly and
// through erasures and parity errors; every output pinned bit for bit.
//
// Golden files in tests/golden: synthetic_signals.sha256 (the generator's
// output), synthetic.sha256 with synthetic/<case>.frames (the bitstreams) and
// synthetic_decoded.txt (the decoded output, a digest per frame). After a
// change that is meant to alter them, BRENVO_WRITE_GOLDEN=1 rewrites them
// (ctest -R Synthetic); review the diff before committing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "golden_files.h"
#include "sha256.h"
#include "speech_corpus.h"
#include "synthetic_cases.h"
#include "synthetic_signals.h"

namespace {

using brenvo_test::golden_dir;

std::string signal_hash(const std::vector<short>& samples) {
    const std::vector<unsigned char> bytes = brenvo_test::le_bytes(samples);
    return brenvo_test::sha256_hex(bytes.data(), bytes.size());
}

const std::string kSignalListing = golden_dir() + "/synthetic_signals.sha256";
const std::string kBitsListing = golden_dir() + "/synthetic.sha256";

// Every stream of the net, coded once per process (the LSP stability
// warnings that extreme signals cause are kept off the console).
const std::vector<brenvo_test::NetStream>& streams() {
    static const std::vector<brenvo_test::NetStream> all = [] {
        testing::internal::CaptureStdout();
        std::vector<brenvo_test::NetStream> v = brenvo_test::net_streams();
        testing::internal::GetCapturedStdout();
        return v;
    }();
    return all;
}

TEST(SyntheticGolden, GeneratorMakesThePinnedSignals) {
    const auto& signals = brenvo_test::synthetic_signals();
    if (brenvo_test::golden_write_requested()) {
        std::vector<std::pair<std::string, std::string>> entries;
        for (const auto& s : signals) entries.push_back({"signals/" + s.name + ".raw", signal_hash(s.samples)});
        ASSERT_TRUE(brenvo_test::write_hash_listing(kSignalListing, entries));
        GTEST_SKIP() << "wrote " << kSignalListing;
    }
    const auto pinned = brenvo_test::read_hash_listing(kSignalListing);
    ASSERT_EQ(pinned.size(), signals.size()) << kSignalListing;
    double seconds = 0;
    for (const auto& s : signals) {
        EXPECT_EQ(s.samples.size() % 80, 0u) << s.name;
        seconds += s.samples.size() / 8000.0;
        const auto it = pinned.find(s.name);
        ASSERT_NE(it, pinned.end()) << s.name << " missing from " << kSignalListing;
        EXPECT_EQ(signal_hash(s.samples), it->second)
            << "the generator's signal " << s.name << " changed: a generator fault, not a codec fault";
    }
    EXPECT_LE(seconds, 60.0) << "a minute of audio at most";
}

TEST(SyntheticGolden, EveryCaseCodesToItsCommittedBytes) {
    std::vector<const brenvo_test::NetStream*> cases;
    for (const auto& s : streams())
        if (!s.crafted) cases.push_back(&s);
    if (brenvo_test::golden_write_requested()) {
        std::filesystem::create_directories(golden_dir() + "/synthetic");
        std::vector<std::pair<std::string, std::string>> entries;
        for (const auto* c : cases) {
            const std::string file = "synthetic/" + c->name + ".frames";
            ASSERT_TRUE(brenvo_test::write_file_whole(golden_dir() + "/" + file, c->bits)) << file;
            entries.push_back({file, brenvo_test::sha256_hex(c->bits.data(), c->bits.size())});
        }
        ASSERT_TRUE(brenvo_test::write_hash_listing(kBitsListing, entries));
        GTEST_SKIP() << "wrote " << kBitsListing;
    }
    const auto pinned = brenvo_test::read_hash_listing(kBitsListing);
    const auto signals = brenvo_test::read_hash_listing(kSignalListing);
    ASSERT_EQ(pinned.size(), cases.size()) << kBitsListing;
    for (const auto* c : cases) {
        SCOPED_TRACE(c->name);
        ASSERT_FALSE(c->input.empty()) << "missing " << brenvo_test::speech_path("hts1a");
        const auto s = signals.find(c->name);
        if (s != signals.end() && s->second != signal_hash(c->input)) {
            ADD_FAILURE() << "the generator's signal changed, so the encoder cannot be judged here";
            continue;
        }
        const auto it = pinned.find(c->name);
        ASSERT_NE(it, pinned.end()) << "missing from " << kBitsListing;
        if (brenvo_test::sha256_hex(c->bits.data(), c->bits.size()) != it->second) {
            std::vector<unsigned char> golden;
            brenvo_test::read_file(golden_dir() + "/synthetic/" + c->name + ".frames", golden);
            ADD_FAILURE() << brenvo_test::first_difference(c->bits, golden);
        }
    }
}

TEST(SyntheticGolden, DecodedStreamsMatchTheGoldenHashes) {
    static const brenvo_test::DecodedGoldenFile file(
        golden_dir() + "/synthetic_decoded.txt", 1, 8,
        "# Decoder output of the rare-path net (tests/support/synthetic_cases.h): each stream\n"
        "# decoded cleanly (clean/) and through the loss plan (lossy/: per 100 frames, erasure\n"
        "# runs of 1, 2, 5 and 20 frames at 5, 20, 40, 70 and parity errors at 55, 60, 95).\n"
        "# case frames sha256(frames) sha256(pcm, 16-bit little-endian) digest of each frame\n");
    const auto& all = streams();  // coded first: it captures the console itself
    std::vector<brenvo_test::DecodedCase> now;
    testing::internal::CaptureStdout();
    brenvo_test::decode_net(all, [&](const std::string& key, const brenvo_test::NetStream& s,
                                           const std::vector<short>& pcm) {
        now.push_back(file.measure(key, s.bits, pcm));
    });
    testing::internal::GetCapturedStdout();
    if (file.check_or_write(now)) GTEST_SKIP() << "wrote the golden file";
}

}  // namespace
