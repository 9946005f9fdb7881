// The decoder tool on real speech; its console output and failures are in
// the table of test_tool_cases.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "G729ADecoder.h"
#include "require_speech.h"
#include "run_tool.h"
#include "speech_corpus.h"
#include "synthetic_cases.h"
#include "handle_coding.h"

using namespace tool_test;

// The tool writes what the encoder tool's frames decode to (host order).
TEST(DecoderTool, DecodesTheEncoderToolsOutput) {
    BRENVO_REQUIRE_SPEECH();
    TempDir dir;
    const std::string in = brenvo_test::speech_path("hts1a");
    ASSERT_EQ(run_tool(BRENVO_ENCODER_TOOL, {in, dir.path("hts1a.bit")}).exit_code, 0);
    const ToolRun run = run_tool(BRENVO_DECODER_TOOL, {dir.path("hts1a.bit"), dir.path("hts1a.out")});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.out.find("Decode frame 300\r\n"), std::string::npos);

    std::vector<unsigned char> bits, pcm_bytes;
    ASSERT_TRUE(brenvo_test::read_file(dir.path("hts1a.bit"), bits));
    ASSERT_TRUE(brenvo_test::read_file(dir.path("hts1a.out"), pcm_bytes));
    brenvo::G729ADecoder d;
    std::vector<short> pcm(bits.size() / 10 * 80);
    unsigned int n;
    d.Decode(bits.data(), pcm.data(), static_cast<int>(bits.size()), n);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pcm.data());
    EXPECT_TRUE(pcm_bytes == std::vector<unsigned char>(p, p + pcm.size() * sizeof(short)));
}

// Frames that need the LSP stability repairs make the codec print its
// warnings on standard output; when the samples go there, the warnings must
// not land between them.
TEST(DecoderTool, WarningsStayOutOfSamplesOnStandardOutput) {
    TempDir dir;
    const std::vector<unsigned char> bits = brenvo_test::lsp_extremes();
    write_file(dir.path("in.bit"), bits);
    RunOptions options;
    options.split = true;
    const ToolRun run = run_tool(BRENVO_DECODER_TOOL, {dir.path("in.bit"), "/dev/stdout"}, options);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.err.find("lsp_stability warning Low \n"), std::string::npos);
    EXPECT_NE(run.err.find("lsp_stability warning High \n"), std::string::npos);
    EXPECT_TRUE(run.out == brenvo_test::decoded_bytes(bits));
}
