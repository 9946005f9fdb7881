// The decoder command-line tool, run as a separate process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "decoder_test_util.h"

using namespace decoder_test;

namespace {

// Runs the decoder executable through the shell and checks its exit status, its printed text and
// the PCM file it writes. stream_bytes builds an input, library_pcm decodes the same bytes in this
// process, and the two results must agree byte for byte. Data passes through named files in the
// test temp directory, so a test writes its input before it calls run_tool and reads the output
// after it returns.
struct ToolRun {
    int status;
    std::string out;
};

ToolRun run_tool(const std::string& args) {
    // The shell splits args at spaces, so one string carries several arguments and a path in it
    // must hold no space. Merging stderr into stdout lets out hold messages from both.
    const std::string cmd = std::string(BRENVO_DECODER_TOOL) + " " + args + " 2>&1";
    ToolRun r{-1, ""};
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // The pipe is read to its end first, so the tool cannot stall on a full pipe while pclose
    // waits for it.
    const int st = pclose(p);
    // The exit code has meaning only after a normal exit; -1 matches neither 0 nor 1, the statuses
    // the tests expect.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string temp_path(const std::string& name) { return testing::TempDir() + "brenvo_dec_" + name; }

void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are flushed before
    // the tool opens the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<unsigned char> read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

const char kBanner[] =
    "\n**************         Brenvo CS-ACELP 8 kbit/s        **************\n"
    "\n-------------      G729A Decoder      ------------\n";

// extra stays below 10 so that the tail is a partial frame: 3 frames and 5 extra give 35 bytes,
// which library_pcm sizes as 35 / 10 * 80 = 240 samples.
std::vector<unsigned char> stream_bytes(size_t frames, size_t extra) {
    std::vector<unsigned char> bytes;
    std::vector<Frame> fs = random_frames(frames, 77);
    if (frames > 2) fs[2] = Frame{};  // a lost frame in the stream
    for (const Frame& f : fs) bytes.insert(bytes.end(), f.begin(), f.end());
    for (size_t i = 0; i < extra; i++) bytes.push_back(static_cast<unsigned char>(i + 1));
    return bytes;
}

// What the library gives for the whole frames of bytes.
std::vector<unsigned char> library_pcm(const std::vector<unsigned char>& bytes) {
    brenvo::G729ADecoder d;
    std::vector<short> pcm(bytes.size() / 10 * 80);
    unsigned int n;
    d.Decode(bytes.data(), pcm.data(), static_cast<int>(bytes.size()), n);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pcm.data());
    return std::vector<unsigned char>(p, p + pcm.size() * 2);
}

TEST(DecoderTool, WrongArgumentCountPrintsBannerAndUsage) {
    for (const std::string args : {"", "one", "one two three"}) {
        const ToolRun r = run_tool(args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(r.out, std::string(kBanner) + "Usage: " + BRENVO_DECODER_TOOL + " infile outfile\n") << args;
    }
}

TEST(DecoderTool, UnopenableFilesFail) {
    const std::string in = temp_path("in_open.bit");
    write_bytes(in, stream_bytes(1, 0));
    const ToolRun no_in = run_tool(temp_path("missing.bit") + " " + temp_path("o1.pcm"));
    EXPECT_EQ(no_in.status, 1);
    EXPECT_NE(no_in.out.find("\nError opening input file "), std::string::npos);
    EXPECT_FALSE(exists(temp_path("o1.pcm")));

    // The input exists here, so only the output path can cause the failure.
    const ToolRun no_out = run_tool(in + " /nonexistent-dir/out.pcm");
    EXPECT_EQ(no_out.status, 1);
    EXPECT_NE(no_out.out.find("\nError opening output file /nonexistent-dir/out.pcm!"), std::string::npos);
}

TEST(DecoderTool, DecodesWholeFramesLikeTheLibrary) {
    struct Case {
        size_t frames, extra;
        int status;
    };
    // A partial frame at the end gives status 1, yet the whole frames before it must still be
    // decoded and written.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 0}, Case{7, 0, 0}, Case{3, 5, 1}, Case{0, 9, 1}}) {
        const std::vector<unsigned char> bytes = stream_bytes(c.frames, c.extra);
        const std::string in = temp_path("in.bit"), out = temp_path("out.pcm");
        write_bytes(in, bytes);
        const ToolRun r = run_tool(in + " " + out);
        const std::string what = std::to_string(c.frames) + " frames + " + std::to_string(c.extra);
        EXPECT_EQ(r.status, c.status) << what;
        EXPECT_EQ(read_bytes(out), library_pcm(bytes)) << what;
        // rfind from position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(r.out.rfind(kBanner, 0), 0u) << what;
        if (c.frames > 0) {
            EXPECT_NE(r.out.find("Decode frame " + std::to_string(c.frames) + "\r\n"), std::string::npos) << what;
        } else {
            EXPECT_EQ(r.out.find("Decode frame"), std::string::npos) << what;
        }
        EXPECT_NE(r.out.find(" seconds\n"), std::string::npos) << what;
        const bool reported = r.out.find("partial frame of " + std::to_string(c.extra) + " bytes") != std::string::npos;
        EXPECT_EQ(reported, c.extra != 0) << what;
    }
}

TEST(DecoderTool, WriteFailureIsAnError) {
    const std::string in = temp_path("in_full.bit");
    write_bytes(in, stream_bytes(40, 0));
    if (!exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // /dev/full opens normally but refuses writes for lack of space, so the error arises after the
    // open succeeds.
    const ToolRun r = run_tool(in + " /dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Error writing output file /dev/full!"), std::string::npos);
}

}  // namespace
