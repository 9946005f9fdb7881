// Inputs for the brenvo tool tests, made once per run with sox from one
// real recording (hts1a, 3 s of 8 kHz speech), and helpers to look at what
// the tool wrote.
#ifndef BRENVO_TEST_BRENVO_FIXTURE_H
#define BRENVO_TEST_BRENVO_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_tool.h"

namespace tool_test {

// The prepared files, by name:
//   speech.raw, speech.s16 (the recording, raw), speech.wav (8 kHz mono),
//   speech16.wav, speech44.wav, speech48.wav (16, 44.1, 48 kHz stereo),
//   speech.flac (44.1 kHz stereo), speech.frames (the frame tool's
//   encoding), speech.decoded (the frame tool's decoding of that),
//   broken.wav (a malformed header), truncated.wav (30 bytes of header),
//   noise.bin (random bytes), empty.wav (no samples), empty.raw (0 bytes),
//   partial.frames (frames and 5 more bytes), lie.wav (30000 bytes of
//   samples, 25 MB by its header), rate1.wav (speech.wav at 1 Hz), ten.wav
//   (speech.wav cut to 48040 bytes, a multiple of 10), speech.aiff,
//   speech.au, and cut.aiff, cut.au (their first 20000 bytes), piped.wav,
//   piped.aiff (the recording as sox writes it to a pipe, with a placeholder
//   length).
class BrenvoTest : public ::testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static std::string input(const std::string& name);
    static ToolRun brenvo(const std::vector<std::string>& args, const RunOptions& options = {});

private:
    static TempDir* inputs_;
};

// Audio a test reads back: samples of the first channel.
struct Audio {
    int format = 0;  // libsndfile major format (SF_FORMAT_WAV, ...)
    int rate = 0;
    int channels = 0;
    std::vector<short> samples;
};

// Reads an audio file with libsndfile; false when it cannot.
bool read_audio(const std::string& path, Audio& audio);

std::vector<double> as_double(const std::vector<short>& x);

}  // namespace tool_test

#endif
