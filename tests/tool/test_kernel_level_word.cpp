// BRENVO_KERNEL_LEVEL seen from outside: a word that names no level of the
// build makes the process run at the best level and say so once on standard
// error; a level's name runs quietly. The coded bits are the same either way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dsp.h"
#include "run_tool.h"

using namespace tool_test;

namespace {

// Encodes a few frames of a tone with BRENVO_KERNEL_LEVEL set to word.
ToolRun encode_with(const char* word, const TempDir& dir, const std::string& out) {
    std::vector<unsigned char> pcm;
    for (int i = 0; i < 8 * 80; i++) {
        const short s = static_cast<short>((i * 397) % 16000 - 8000);
        pcm.push_back(static_cast<unsigned char>(s & 0xff));
        pcm.push_back(static_cast<unsigned char>((s >> 8) & 0xff));
    }
    write_file(dir.path("in"), pcm);
    RunOptions options;
    options.split = true;
    const char* before = std::getenv("BRENVO_KERNEL_LEVEL");
    const std::string kept = before ? before : "";
    setenv("BRENVO_KERNEL_LEVEL", word, 1);
    ToolRun run = run_tool(BRENVO_ENCODER_TOOL, {dir.path("in"), dir.path(out)}, options);
    if (before)
        setenv("BRENVO_KERNEL_LEVEL", kept.c_str(), 1);
    else
        unsetenv("BRENVO_KERNEL_LEVEL");
    return run;
}

std::string contents(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

TEST(KernelLevelWord, AnUnknownWordRunsTheBestLevelWithOneWarning) {
    TempDir dir;
    const ToolRun unknown = encode_with("avx-2", dir, "unknown");
    ASSERT_EQ(unknown.exit_code, 0) << unknown.err;
    const std::string warning = std::string("brenvo: BRENVO_KERNEL_LEVEL=avx-2 is not a kernel level of this build; using ") +
                                brenvo::kernel_level_name(brenvo::best_kernel_level()) + "\n";
    EXPECT_EQ(unknown.err, warning);

    const ToolRun named = encode_with("reference", dir, "reference");
    ASSERT_EQ(named.exit_code, 0) << named.err;
    EXPECT_EQ(named.err, "");
    EXPECT_EQ(contents(dir.path("unknown")), contents(dir.path("reference")));
}

}  // namespace
