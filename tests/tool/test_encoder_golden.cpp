// Bit-exactness on real speech: every recording, coded through the handle
// functions and through the tool, must give the committed bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "brenvo.h"
#include "handle_coding.h"
#include "require_speech.h"
#include "run_tool.h"
#include "sha256.h"
#include "speech_corpus.h"

using namespace tool_test;

namespace {

const std::string kGoldenDir = std::string(BRENVO_SOURCE_DIR) + "/tests/golden";

// name -> hash, from "<sha256>  encoder/<name>.frames" lines.
std::map<std::string, std::string> golden_hashes() {
    std::map<std::string, std::string> h;
    std::ifstream in(kGoldenDir + "/encoder.sha256");
    std::string hash, file;
    while (in >> hash >> file) {
        const size_t slash = file.find('/'), dot = file.rfind('.');
        h[file.substr(slash + 1, dot - slash - 1)] = hash;
    }
    return h;
}

std::string hex_frame(const std::vector<unsigned char>& b, size_t frame) {
    std::ostringstream s;
    char digits[4];
    for (size_t i = frame * 10; i < frame * 10 + 10 && i < b.size(); i++) {
        std::snprintf(digits, sizeof digits, "%02X ", b[i]);
        s << digits;
    }
    return s.str();
}

// Where two streams part: the first differing frame and both versions of it.
std::string first_difference(const std::vector<unsigned char>& got,
                             const std::vector<unsigned char>& want) {
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) i++;
    const size_t frame = i / 10;
    return "first differing frame " + std::to_string(frame) + ": got " + hex_frame(got, frame) +
           "expected " + hex_frame(want, frame) + "(" + std::to_string(got.size()) + " vs " +
           std::to_string(want.size()) + " bytes)";
}

}  // namespace

TEST(EncoderGolden, EveryRecordingCodesToItsCommittedBytes) {
    BRENVO_REQUIRE_SPEECH();
    const auto hashes = golden_hashes();
    ASSERT_EQ(hashes.size(), brenvo_test::speech_file_names().size()) << kGoldenDir;

    for (const std::string& name : brenvo_test::speech_file_names()) {
        SCOPED_TRACE(name);
        std::vector<short> x;
        ASSERT_TRUE(brenvo_test::read_speech(name, x)) << "missing " << brenvo_test::speech_path(name);
        const std::vector<unsigned char> coded = brenvo_test::encode_with_new_handle(x);

        const auto h = hashes.find(name);
        ASSERT_NE(h, hashes.end());
        if (brenvo_test::sha256_hex(coded.data(), coded.size()) != h->second) {
            std::vector<unsigned char> golden;
            brenvo_test::read_file(kGoldenDir + "/encoder/" + name + ".frames", golden);
            ADD_FAILURE() << first_difference(coded, golden);
        }

        TempDir dir;
        const ToolRun run = run_tool(BRENVO_ENCODER_TOOL, {brenvo_test::speech_path(name), dir.path("out")});
        ASSERT_EQ(run.exit_code, 0) << run.out;
        std::vector<unsigned char> from_tool;
        ASSERT_TRUE(brenvo_test::read_file(dir.path("out"), from_tool));
        EXPECT_TRUE(from_tool == coded) << "tool and handles differ, " << first_difference(from_tool, coded);
    }
}
