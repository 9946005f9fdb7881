// Replays each fuzz target's seed corpus (fuzz/corpus/<target>/) and its past
// findings (fuzz/regressions/<target>/) through the target's own entry point,
// so the normal test runs, sanitizer builds included, keep covering them.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cases.h"
#include "speech_corpus.h"

extern "C" int brenvo_fuzz_decoder_one_input(const uint8_t* data, size_t size);
extern "C" int brenvo_fuzz_encoder_one_input(const uint8_t* data, size_t size);
extern "C" int brenvo_fuzz_handles_one_input(const uint8_t* data, size_t size);
extern "C" int brenvo_fuzz_rtp_depacketizer_one_input(const uint8_t* data, size_t size);
extern "C" int brenvo_fuzz_rtp_playout_one_input(const uint8_t* data, size_t size);
#ifdef BRENVO_HAVE_CAPTURE
extern "C" int brenvo_fuzz_capture_reader_one_input(const uint8_t* data, size_t size);
#endif

namespace {

std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> paths;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') paths.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    return paths;
}

// Runs every stored input of target; returns how many there were.
size_t replay(const std::string& target, int (*one_input)(const uint8_t*, size_t)) {
    const std::string root = std::string(BRENVO_SOURCE_DIR) + "/fuzz/";
    size_t count = 0;
    for (const char* kind : {"corpus/", "regressions/"}) {
        for (const std::string& path : files_in(root + kind + target)) {
            SCOPED_TRACE(path);
            std::vector<unsigned char> data;
            EXPECT_TRUE(brenvo_test::read_file(path, data));
            EXPECT_EQ(one_input(data.data(), data.size()), 0);
            count++;
        }
    }
    return count;
}

}  // namespace

TEST(FuzzInputs, DecoderCorpusAndFindings) {
    EXPECT_GE(replay("decoder", brenvo_fuzz_decoder_one_input), 5u);
}

TEST(FuzzInputs, EncoderCorpusAndFindings) {
    EXPECT_GE(replay("encoder", brenvo_fuzz_encoder_one_input), 5u);
}

TEST(FuzzInputs, HandleCallCorpusAndFindings) {
    EXPECT_GE(replay("handles", brenvo_fuzz_handles_one_input), 5u);
}

TEST(FuzzInputs, RtpDepacketizerCorpusAndFindings) {
    EXPECT_GE(replay("rtp_depacketizer", brenvo_fuzz_rtp_depacketizer_one_input), 5u);
}

TEST(FuzzInputs, RtpPlayoutCorpusAndFindings) {
    EXPECT_GE(replay("rtp_playout", brenvo_fuzz_rtp_playout_one_input), 5u);
}

#ifdef BRENVO_HAVE_CAPTURE
TEST(FuzzInputs, CaptureReaderCorpusAndFindings) {
    EXPECT_GE(replay("capture_reader", brenvo_fuzz_capture_reader_one_input), 5u);
}
#endif

// The DSP families' differential targets: their stored inputs (none is a
// must: the targets start from nothing) agree at every level.
TEST(FuzzInputs, DspFamiliesCorporaAndFindings) {
    for (const dsp_cases::FamilyCases* family : dsp_cases::all_families()) {
        const std::string target = std::string("dsp_") + family->family;
        const std::string root = std::string(BRENVO_SOURCE_DIR) + "/fuzz/";
        for (const char* kind : {"corpus/", "regressions/"})
            for (const std::string& path : files_in(root + kind + target)) {
                std::vector<unsigned char> data;
                ASSERT_TRUE(brenvo_test::read_file(path, data)) << path;
                EXPECT_EQ(dsp_cases::fuzz_one_input(*family, data.data(), data.size()), "") << path;
            }
    }
}
