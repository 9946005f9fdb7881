// Bit-exactness on real speech: every recording, coded through the handle
// functions and through the tool, must give the committed bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brenvo.h"
#include "golden_files.h"
#include "handle_coding.h"
#include "require_speech.h"
#include "run_tool.h"
#include "sha256.h"
#include "speech_corpus.h"

using namespace tool_test;
using brenvo_test::first_difference;

TEST(EncoderGolden, EveryRecordingCodesToItsCommittedBytes) {
    BRENVO_REQUIRE_SPEECH();
    const std::string golden_dir = brenvo_test::golden_dir();
    const auto hashes = brenvo_test::read_hash_listing(golden_dir + "/encoder.sha256");
    // Equal counts here, together with the lookup of each name in the loop, make a leftover entry
    // in the listing fail as well as a missing one.
    ASSERT_EQ(hashes.size(), brenvo_test::speech_file_names().size()) << golden_dir;

    for (const std::string& name : brenvo_test::speech_file_names()) {
        SCOPED_TRACE(name);
        std::vector<short> x;
        // A failed ASSERT returns from the whole test, so the recordings after this one are then
        // not checked.
        ASSERT_TRUE(brenvo_test::read_speech(name, x)) << "missing " << brenvo_test::speech_path(name);
        const std::vector<unsigned char> coded = brenvo_test::encode_with_new_handle(x);

        const auto h = hashes.find(name);
        ASSERT_NE(h, hashes.end());
        // The hash alone decides; the committed frames are read only to show where the bytes first
        // differ. ADD_FAILURE does not return, so the tool is still run on this recording.
        if (brenvo_test::sha256_hex(coded.data(), coded.size()) != h->second) {
            std::vector<unsigned char> golden;
            brenvo_test::read_file(golden_dir + "/encoder/" + name + ".frames", golden);
            ADD_FAILURE() << first_difference(coded, golden);
        }

        TempDir dir;
        const ToolRun run = run_tool(BRENVO_ENCODER_TOOL, {brenvo_test::speech_path(name), dir.path("out")});
        ASSERT_EQ(run.exit_code, 0) << run.out;
        std::vector<unsigned char> from_tool;
        ASSERT_TRUE(brenvo_test::read_file(dir.path("out"), from_tool));
        // Compared with the handles' bytes, not the committed ones, so a change in the codec that
        // both share fails only the hash check above.
        EXPECT_TRUE(from_tool == coded) << "tool and handles differ, " << first_difference(from_tool, coded);
    }
}
