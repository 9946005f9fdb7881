// The decoder tool: console output, whole and partial frames, and honest failures.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "G729ADecoder.h"
#include "run_tool.h"
#include "speech_corpus.h"

using namespace tool_test;

namespace {

const std::string kTool = BRENVO_DECODER_TOOL;
const std::string kBanner =
    "\n**************         Brenvo CS-ACELP 8 kbit/s        **************\n"
    "\n-------------      G729A Decoder      ------------\n";

std::vector<unsigned char> read_bytes(const std::string& path) {
    std::vector<unsigned char> b;
    EXPECT_TRUE(brenvo_test::read_file(path, b)) << path;
    return b;
}

// frames random frames (the third one lost: ten zero bytes), then extra bytes.
std::vector<unsigned char> frame_bytes(size_t frames, size_t extra) {
    std::mt19937 rng(77);
    std::vector<unsigned char> bytes(10 * frames + extra);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(rng() >> 24);
    if (frames > 2) std::fill(bytes.begin() + 20, bytes.begin() + 30, 0);
    return bytes;
}

// What the library makes of the whole frames, as the tool writes it (host order).
std::vector<unsigned char> library_pcm(const std::vector<unsigned char>& bytes) {
    brenvo::G729ADecoder d;
    std::vector<short> pcm(bytes.size() / 10 * 80);
    unsigned int n;
    d.Decode(bytes.data(), pcm.data(), static_cast<int>(bytes.size()), n);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pcm.data());
    return std::vector<unsigned char>(p, p + pcm.size() * sizeof(short));
}

}  // namespace

// Every whole frame is decoded; a trailing partial frame is reported and fails the run.
TEST(DecoderTool, DecodesEachWholeFrame) {
    struct Case {
        size_t frames, extra;
        int exit_code;
    };
    const Case cases[] = {{0, 0, 0}, {1, 0, 0}, {7, 0, 0}, {3, 5, 1}, {0, 9, 1}};
    for (const Case& c : cases) {
        TempDir dir;
        const std::vector<unsigned char> input = frame_bytes(c.frames, c.extra);
        write_file(dir.path("in.bit"), input);
        const ToolRun run = run_tool(kTool, {dir.path("in.bit"), dir.path("out.raw")});
        const std::string what = std::to_string(c.frames) + " frames + " + std::to_string(c.extra) + " bytes";
        EXPECT_EQ(run.exit_code, c.exit_code) << what;
        EXPECT_EQ(read_bytes(dir.path("out.raw")), library_pcm(input)) << what;

        std::string expected = kBanner;
        for (size_t k = 1; k <= c.frames; k++) expected += "Decode frame " + std::to_string(k) + "\r";
        EXPECT_EQ(run.out.compare(0, expected.size(), expected), 0) << what << ": " << run.out;
        EXPECT_NE(run.out.find(" seconds\n", expected.size()), std::string::npos) << what;
        const std::string partial = "ends with a partial frame of " + std::to_string(c.extra) + " bytes";
        EXPECT_EQ(run.out.find(partial) != std::string::npos, c.extra != 0) << what << ": " << run.out;
    }
}

TEST(DecoderTool, WrongArgumentCountPrintsUsage) {
    EXPECT_EQ(wrong_argument_count_problems(kTool, kBanner + "Usage: " + kTool + " infile outfile\n"), "");
}

TEST(DecoderTool, FailuresAreReportedAndLeaveNoOutput) {
    TempDir dir;
    write_file(dir.path("in.bit"), frame_bytes(1000, 0));
    write_file(dir.path("short.bit"), frame_bytes(10, 0));

    ToolRun run = run_tool(kTool, {dir.path("missing.bit"), dir.path("out.raw")});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_EQ(run.out, kBanner + "\nError opening input file " + dir.path("missing.bit") + "!");
    EXPECT_FALSE(file_exists(dir.path("out.raw")));

    const std::string unwritable = dir.path("no-such-dir/out.raw");
    run = run_tool(kTool, {dir.path("in.bit"), unwritable});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_EQ(run.out, kBanner + "\nError opening output file " + unwritable + "!");

    // A directory as input: a read error, not an end of file.
    run = run_tool(kTool, {dir.path(""), dir.path("out.raw")});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.out.find("Error reading input file"), std::string::npos) << run.out;
    EXPECT_FALSE(file_exists(dir.path("out.raw")));

    // 160000 bytes of output fail inside the loop; 1600 buffered bytes only at close.
    const struct {
        const char* input;
        long limit;
    } cases[] = {{"in.bit", 0}, {"in.bit", 8192}, {"short.bit", 1000}};
    for (const auto& c : cases) {
        run = run_tool(kTool, {dir.path(c.input), dir.path("out.raw")}, c.limit);
        EXPECT_NE(run.exit_code, 0) << c.input << " limit " << c.limit;
        EXPECT_NE(run.out.find("Error writing output file " + dir.path("out.raw")), std::string::npos) << run.out;
        EXPECT_FALSE(file_exists(dir.path("out.raw"))) << c.input << " limit " << c.limit;
    }
}

// Real speech: the tool writes what the encoder tool's frames decode to.
TEST(DecoderTool, DecodesTheEncoderToolsOutput) {
    TempDir dir;
    const std::string in = brenvo_test::speech_path("hts1a");
    ASSERT_EQ(run_tool(BRENVO_ENCODER_TOOL, {in, dir.path("hts1a.bit")}).exit_code, 0);
    const ToolRun run = run_tool(kTool, {dir.path("hts1a.bit"), dir.path("hts1a.out")});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.out.find("Decode frame 300\r\n"), std::string::npos);
    EXPECT_EQ(read_bytes(dir.path("hts1a.out")), library_pcm(read_bytes(dir.path("hts1a.bit"))));
}
