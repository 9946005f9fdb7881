// The encoder tool: console output, frame counting, and honest failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "run_tool.h"
#include "speech_corpus.h"

using namespace tool_test;

namespace {

const std::string kTool = BRENVO_ENCODER_TOOL;
const std::string kBanner =
    "\n**************         Brenvo CS-ACELP 8 kbit/s        **************\n"
    "\n-------------      G729A Encoder      ------------\n";

std::vector<unsigned char> read_bytes(const std::string& path) {
    std::vector<unsigned char> b;
    EXPECT_TRUE(brenvo_test::read_file(path, b)) << path;
    return b;
}

// Banner, one progress line per frame, then "\n%2.1f seconds\n".
bool is_normal_output(const std::string& out, int frames) {
    std::string head = kBanner;
    for (int k = 1; k <= frames; k++) head += "Encode frame " + std::to_string(k) + "\r";
    if (out.compare(0, head.size(), head) != 0) return false;
    const std::string tail = out.substr(head.size());
    const std::string suffix = " seconds\n";
    if (tail.size() < 4 + suffix.size() || tail[0] != '\n') return false;
    if (tail.compare(tail.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
    const std::string number = tail.substr(1, tail.size() - 1 - suffix.size());
    const size_t dot = number.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 2 != number.size()) return false;
    return std::all_of(number.begin(), number.end(), [](char c) { return c == '.' || std::isdigit(c); });
}

}  // namespace

// A trailing partial frame (up to 79 samples and an odd byte) is not coded.
TEST(EncoderTool, CodesEachWholeFrame) {
    struct Case {
        size_t input_bytes;
        int frames;
    };
    const Case cases[] = {{0, 0}, {159, 0}, {160, 1}, {161, 1}, {319, 1}, {160 * 5, 5}, {160 * 5 + 1, 5}};
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<unsigned char> input(c.input_bytes);
        for (size_t i = 0; i < input.size(); i++) input[i] = static_cast<unsigned char>(i * 37);
        write_file(dir.path("in.raw"), input);

        const ToolRun run = run_tool(kTool, {dir.path("in.raw"), dir.path("out.bit")});
        EXPECT_EQ(run.exit_code, 0) << c.input_bytes << " bytes";
        EXPECT_TRUE(is_normal_output(run.out, c.frames))
            << c.input_bytes << " bytes, got: " << run.out;
        ASSERT_TRUE(file_exists(dir.path("out.bit")));
        EXPECT_EQ(read_bytes(dir.path("out.bit")).size(), static_cast<size_t>(10 * c.frames));
    }
}

TEST(EncoderTool, ReplacesAnExistingOutput) {
    TempDir dir;
    write_file(dir.path("in.raw"), std::vector<unsigned char>(320, 0));
    write_file(dir.path("out.bit"), std::vector<unsigned char>(1000, 0x55));
    const ToolRun run = run_tool(kTool, {dir.path("in.raw"), dir.path("out.bit")});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(read_bytes(dir.path("out.bit")).size(), 20u);
}

TEST(EncoderTool, WrongArgumentCountPrintsUsage) {
    EXPECT_EQ(wrong_argument_count_problems(kTool, kBanner + "Usage: " + kTool + " infile outfile\n"), "");
}

TEST(EncoderTool, FilesThatCannotBeOpenedAreReported) {
    TempDir dir;
    write_file(dir.path("in.raw"), std::vector<unsigned char>(160, 0));

    ToolRun run = run_tool(kTool, {dir.path("missing.raw"), dir.path("out.bit")});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_EQ(run.out, kBanner + "\nError opening input file " + dir.path("missing.raw") + "!");
    EXPECT_FALSE(file_exists(dir.path("out.bit")));

    const std::string unwritable = dir.path("no-such-dir/out.bit");
    run = run_tool(kTool, {dir.path("in.raw"), unwritable});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_EQ(run.out, kBanner + "\nError opening output file " + unwritable + "!");
}

// A read error (here: the input is a directory) is not an end of file: the
// tool says so, fails, and leaves no output behind.
TEST(EncoderTool, ReadErrorFailsAndRemovesTheOutput) {
    TempDir dir;
    const ToolRun run = run_tool(kTool, {dir.path(""), dir.path("out.bit")});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.out.find("Error reading input file"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("seconds"), std::string::npos) << run.out;
    EXPECT_FALSE(file_exists(dir.path("out.bit")));
}

// Writes that fail, at once or only when the buffered frames are flushed at
// close, fail the run; a cut-short regular file is removed.
TEST(EncoderTool, WriteErrorFailsAndRemovesTheOutput) {
    TempDir dir;
    write_file(dir.path("long.raw"), std::vector<unsigned char>(160 * 1000, 1));
    write_file(dir.path("short.raw"), std::vector<unsigned char>(160 * 10, 1));

    struct Case {
        const char* input;
        long limit;
    };
    // 10000 bytes of output fail inside the loop; 100 bytes only at close.
    const Case cases[] = {{"long.raw", 0}, {"long.raw", 8192}, {"short.raw", 50}};
    for (const Case& c : cases) {
        const ToolRun run = run_tool(kTool, {dir.path(c.input), dir.path("out.bit")}, c.limit);
        EXPECT_NE(run.exit_code, 0) << c.input << " limit " << c.limit;
        EXPECT_NE(run.out.find("Error writing output file " + dir.path("out.bit")), std::string::npos)
            << run.out;
        EXPECT_FALSE(file_exists(dir.path("out.bit"))) << c.input << " limit " << c.limit;
    }

    // A device is reported but never removed.
    if (file_exists("/dev/full")) {
        const ToolRun run = run_tool(kTool, {dir.path("short.raw"), "/dev/full"});
        EXPECT_NE(run.exit_code, 0);
        EXPECT_NE(run.out.find("Error writing output file /dev/full"), std::string::npos) << run.out;
        EXPECT_TRUE(file_exists("/dev/full"));
    }
}
