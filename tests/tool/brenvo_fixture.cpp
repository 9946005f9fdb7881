/*
 * Makes a set of audio inputs once per test suite, sound ones and damaged ones, and gives the
 * tests helpers to run the command-line tool and read audio back. SetUpTestSuite turns one speech
 * recording into many files in a shared temporary directory, using sox and the encoder and decoder
 * tools; input() gives their paths. Later inputs are cut or patched from earlier ones, so the
 * order of the steps matters.
 */
#include "brenvo_fixture.h"

#include <sndfile.h>

#include <cstdio>
#include <random>

#include "speech_corpus.h"

namespace tool_test {

TempDir* BrenvoTest::inputs_ = nullptr;

namespace {

// Looks only at the configured path and runs nothing: CMake's find_program leaves a value ending
// in NOTFOUND when the program is missing.
bool have_sox() { return std::string(SOX_PROGRAM).find("NOTFOUND") == std::string::npos; }

// ASSERT_EQ needs a void function and returns only from this helper: a failure is recorded, but
// the caller goes on.
void sox(const std::vector<std::string>& args) {
    const ToolRun run = run_tool(SOX_PROGRAM, args);
    ASSERT_EQ(run.exit_code, 0) << "sox failed: " << run.out;
}

}  // namespace

void BrenvoTest::SetUpTestSuite() {
    // Created before the sox check, so input() has a directory to name even when no files are made
    // and SetUp skips each test.
    inputs_ = new TempDir;
    if (!have_sox()) return;
    const std::string speech = brenvo_test::speech_path("hts1a");
    const std::vector<unsigned char> raw = file_bytes(speech);
    // 24000 samples, 3 seconds at 8 kHz. The cuts at 30000 and 20000 bytes below count on this
    // length.
    ASSERT_EQ(raw.size(), 48000u);
    write_file(input("speech.raw"), raw);
    write_file(input("speech.s16"), raw);
    const std::vector<std::string> raw_in = {"-t", "raw", "-r", "8000", "-e", "signed", "-b", "16", "-c", "1", speech};
    // sox applies format options to the file name that follows them, so whatever is in out
    // describes the output, not the recording.
    auto from_raw = [&](std::vector<std::string> out) {
        std::vector<std::string> args = raw_in;
        args.insert(args.end(), out.begin(), out.end());
        sox(args);
    };
    from_raw({input("speech.wav")});
    from_raw({"-r", "16000", "-c", "2", input("speech16.wav")});
    from_raw({"-r", "44100", "-c", "2", input("speech44.wav")});
    from_raw({"-r", "48000", "-c", "2", input("speech48.wav")});
    sox({input("speech44.wav"), input("speech.flac")});
    sox({"-n", "-r", "8000", "-c", "1", "-b", "16", input("empty.wav"), "trim", "0", "0"});

    ASSERT_EQ(run_tool(BRENVO_ENCODER_TOOL, {input("speech.raw"), input("speech.frames")}).exit_code, 0);
    ASSERT_EQ(run_tool(BRENVO_DECODER_TOOL, {input("speech.frames"), input("speech.decoded")}).exit_code, 0);

    std::vector<unsigned char> wav = file_bytes(input("speech.wav"));
    std::vector<unsigned char> broken = wav;
    broken[20] = 0x99;  // the 'fmt ' chunk's format tag and channel count
    broken[21] = 0x99;
    broken[22] = 0x07;
    write_file(input("broken.wav"), broken);
    write_file(input("truncated.wav"), std::vector<unsigned char>(wav.begin(), wav.begin() + 30));
    std::mt19937 rng(5);
    std::vector<unsigned char> noise(5000);
    for (unsigned char& b : noise) b = static_cast<unsigned char>(rng());
    write_file(input("noise.bin"), noise);
    write_file(input("empty.raw"), {});
    std::vector<unsigned char> partial = file_bytes(input("speech.frames"));
    // Half of a 10-byte frame is left over at the end.
    partial.resize(partial.size() + 5, 1);
    write_file(input("partial.frames"), partial);

    // Headers that lie: 30 kB of a WAV whose data chunk claims 25 MB; a WAV
    // at 1 Hz; a WAV cut to a multiple of 10 bytes (it looks like frames by
    // its length); an AIFF and an AU file cut after 20000 bytes.
    auto set_le32 = [](std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; i++) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    std::vector<unsigned char> lie(wav.begin(), wav.begin() + 44 + 30000);
    // The RIFF size counts everything after its own field: 36 more header bytes plus the claimed
    // data.
    set_le32(lie, 4, 36 + 25000000);
    set_le32(lie, 40, 25000000);
    write_file(input("lie.wav"), lie);
    std::vector<unsigned char> slow = wav;
    set_le32(slow, 24, 1);  // sample rate
    // 1 Hz times one channel of 2 bytes, so the header stays consistent with itself.
    set_le32(slow, 28, 2);  // bytes per second
    write_file(input("rate1.wav"), slow);
    write_file(input("ten.wav"), std::vector<unsigned char>(wav.begin(), wav.begin() + wav.size() / 10 * 10));
    from_raw({input("speech.aiff")});
    from_raw({input("speech.au")});
    // From a pipe to a pipe, sox cannot know the length: its placeholders (a
    // WAV data chunk of 0x7FFFF000 bytes, an AIFF of 0x7F000000) are no promise.
    for (const std::string type : {"wav", "aiff"}) {
        // Drops the recording's path, the last element, so that "-" (standard input) takes its
        // place.
        std::vector<std::string> through_pipes(raw_in.begin(), raw_in.end() - 1);
        through_pipes.insert(through_pipes.end(), {"-", "-t", type, "-"});
        RunOptions pipes;
        pipes.split = true;
        pipes.input.assign(raw.begin(), raw.end());
        const ToolRun piped = run_tool(SOX_PROGRAM, through_pipes, pipes);
        ASSERT_EQ(piped.exit_code, 0) << piped.err;
        write_file(input("piped." + type), std::vector<unsigned char>(piped.out.begin(), piped.out.end()));
    }
    for (const std::string name : {"speech.aiff", "speech.au"}) {
        const std::vector<unsigned char> whole = file_bytes(input(name));
        // substr(6) drops "speech" and keeps the extension, giving cut.aiff and cut.au.
        write_file(input("cut" + name.substr(6)), std::vector<unsigned char>(whole.begin(), whole.begin() + 20000));
    }
}

void BrenvoTest::TearDownTestSuite() {
    delete inputs_;
    inputs_ = nullptr;
}

void BrenvoTest::SetUp() {
    if (!have_sox()) GTEST_SKIP() << "sox is not installed";
}

std::string BrenvoTest::input(const std::string& name) { return inputs_->path(name); }

ToolRun BrenvoTest::brenvo(const std::vector<std::string>& args, const RunOptions& options) {
    RunOptions o = options;
    o.split = true;
    return run_tool(BRENVO_TOOL, args, o);
}

bool read_audio(const std::string& path, Audio& audio) {
    SF_INFO info = {};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (f == nullptr) return false;
    audio.format = info.format & SF_FORMAT_TYPEMASK;
    audio.rate = info.samplerate;
    audio.channels = info.channels;
    std::vector<short> all(static_cast<std::size_t>(info.frames) * info.channels);
    const sf_count_t got = sf_readf_short(f, all.data(), info.frames);
    sf_close(f);
    audio.samples.clear();
    // Keeps the first channel only: in stereo, frame 5 is read from all[10].
    for (sf_count_t i = 0; i < got; i++) audio.samples.push_back(all[static_cast<std::size_t>(i) * info.channels]);
    // A short read gives false, though audio already holds the samples that were read; a file with
    // no frames gives true and no samples.
    return got == info.frames;
}

std::vector<double> as_double(const std::vector<short>& x) { return std::vector<double>(x.begin(), x.end()); }

}  // namespace tool_test
