// The brenvo tool, one table: what each command makes of each kind of input,
// and every bad input and bad usage with its message and exit status. An
// older output stands at the output path before each run; it must be
// replaced on success and untouched otherwise.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <string>
#include <vector>

#include "brenvo_fixture.h"

using namespace tool_test;

namespace {

// What a row expects to find at its output path after the run; the switch in EveryCase has one
// check for each value. Kept does not imply a failure: the --no-clobber rows whose output is not
// their input exit with 0 and expect it too.
enum class Result {
    Kept,              // the older output, untouched
    FrameToolFrames,   // exactly what the frame tool codes from the recording
    FrameToolDecoded,  // exactly what the frame tool decodes from its frames
    // Resampled input has no reference to compare with byte by byte, so only the size and a decode
    // that succeeds are checked.
    Frames,            // 300 frames (3 s) that decode
    // Only the container and its measures are compared, not the sample values. For raw PCM, which
    // has no header to read back, that leaves the size of the file.
    Audio,             // an audio file of the format, rate and length given
};

// In args and message, @NAME is a prepared input, $out the output path and
// $dir the case's own folder.
struct Case {
    // Goes into SCOPED_TRACE, so a failed check names its row by this text; keep it distinct from
    // the other rows.
    const char* what;
    // The words after the program name, one string each and without shell parsing, so a path or a
    // value is never split.
    std::vector<std::string> args;
    // The name inside the case's folder. Its ending matters where the tool picks the format by it,
    // as in "out.flac" or "out.mp3". Rows that aim at another path, such as /dev/full, still have
    // the older output here, and it must survive.
    const char* out_name;
    // In this table 0 also covers runs that print a notice, 1 stands for an input or output that
    // cannot be used, and 2 for wrong usage.
    int exit_code;
    // Looked for anywhere in standard error, so a row may leave out the start of the line, or stop
    // early where the rest is not fixed, as after "the file holds ". A closing newline in it also
    // pins the end of the line.
    std::string message;  // "": nothing on standard error; else a part of it
    Result result;
    int format = 0;       // Audio: libsndfile major format, 0 for raw PCM
    // Compared only for files with a header; in rows with format 0 it has no effect.
    int rate = 0;
    // Samples of one channel, which have to match exactly. Three seconds give 24000 at 8000 Hz and
    // 132300 at 44100 Hz; the aligned row expects 2 * (24000 - 40) = 47920 at 16000 Hz.
    long length = 0;      // samples
};

// Each row runs in a folder of its own, so rows do not depend on their order and a new one can go
// anywhere. Rows that do not expect Result::Audio leave out the last three fields, which then stay
// 0. Numbers in the messages follow from the prepared files: lie.wav holds 30000 bytes, which is
// 15000 samples of 2 bytes or 1.875 s at 8000 Hz, printed as 1.9 s, while its header's 25 MB make
// 12500000 samples or 1562.5 s.
const Case kCases[] = {
    // Encoding any input: 8 kHz mono is coded as the frame tool codes the
    // same samples; anything else is said to be converted.
    {"8 kHz mono WAV", {"encode", "@speech.wav", "$out"}, "out", 0, "", Result::FrameToolFrames},
    {"raw by its name", {"encode", "@speech.raw", "$out"}, "out", 0, "", Result::FrameToolFrames},
    {"raw by --raw", {"encode", "--raw", "@speech.s16", "$out"}, "out", 0, "", Result::FrameToolFrames},
    {"16 kHz stereo WAV", {"encode", "@speech16.wav", "$out"}, "out", 0,
     "speech16.wav: 16000 Hz, 2 channels: down-mixed to mono and resampled to 8000 Hz\n", Result::Frames},
    {"44.1 kHz stereo WAV", {"encode", "@speech44.wav", "$out"}, "out", 0,
     "speech44.wav: 44100 Hz, 2 channels: down-mixed to mono and resampled to 8000 Hz\n", Result::Frames},
    {"48 kHz stereo WAV", {"encode", "@speech48.wav", "$out"}, "out", 0, "48000 Hz, 2 channels", Result::Frames},
    {"44.1 kHz stereo FLAC", {"encode", "@speech.flac", "$out"}, "out", 0, "44100 Hz, 2 channels", Result::Frames},
    {"quiet", {"encode", "-q", "@speech44.wav", "$out"}, "out", 0, "", Result::Frames},

    // Decoding: raw PCM, or an audio format chosen by name or --wav.
    {"to raw", {"decode", "@speech.frames", "$out"}, "out.raw", 0, "", Result::FrameToolDecoded},
    {"to WAV by name", {"decode", "@speech.frames", "$out"}, "out.wav", 0, "", Result::Audio, SF_FORMAT_WAV, 8000, 24000},
    {"to WAV by --wav", {"decode", "--wav", "@speech.frames", "$out"}, "out", 0, "", Result::Audio, SF_FORMAT_WAV, 8000, 24000},
    {"to FLAC by name", {"decode", "@speech.frames", "$out"}, "out.flac", 0, "", Result::Audio, SF_FORMAT_FLAC, 8000, 24000},
    {"aligned at 16 kHz", {"decode", "--align", "--rate", "16000", "@speech.frames", "$out"}, "out.wav", 0, "",
     Result::Audio, SF_FORMAT_WAV, 16000, 2 * (24000 - 40)},

    // The telephone channel: the input's format and rate, mono, its length.
    {"roundtrip 44.1 kHz stereo WAV", {"roundtrip", "@speech44.wav", "$out"}, "out.wav", 0,
     "speech44.wav: 44100 Hz, 2 channels: down-mixed to mono and resampled to 8000 Hz; the output is mono at 44100 Hz",
     Result::Audio, SF_FORMAT_WAV, 44100, 132300},
    {"roundtrip FLAC", {"roundtrip", "@speech.flac", "$out"}, "out.flac", 0, "44100 Hz", Result::Audio, SF_FORMAT_FLAC,
     44100, 132300},
    {"roundtrip raw", {"roundtrip", "@speech.raw", "$out"}, "out", 0, "", Result::Audio, 0, 8000, 24000},
    {"roundtrip with loss", {"roundtrip", "--loss", "10", "--burst", "2", "--seed", "3", "@speech.wav", "$out"}, "out.wav",
     0, "brenvo: frame loss 10 % in bursts of 2 frames on average, seed 3\n", Result::Audio, SF_FORMAT_WAV, 8000, 24000},

    // Bad inputs: a clear reason, exit 1, the older output untouched.
    {"missing input", {"encode", "$dir/missing.wav", "$out"}, "out", 1,
     "brenvo: $dir/missing.wav: No such file or directory\n", Result::Kept},
    {"input is a folder", {"roundtrip", "$dir", "$out"}, "out", 1, "brenvo: $dir: Is a directory\n", Result::Kept},
    {"malformed WAV header", {"encode", "@broken.wav", "$out"}, "out", 1, "broken.wav: not a readable audio file: ",
     Result::Kept},
    {"WAV cut inside its header", {"encode", "@truncated.wav", "$out"}, "out", 1,
     "truncated.wav: not a readable audio file: ", Result::Kept},
    {"not audio", {"encode", "@noise.bin", "$out"}, "out", 1, "needs --raw", Result::Kept},
    {"WAV without samples", {"encode", "@empty.wav", "$out"}, "out", 1, "empty.wav: no audio in it (zero length)\n",
     Result::Kept},
    {"zero-length raw", {"roundtrip", "@empty.raw", "$out"}, "out", 1, "empty.raw: no audio in it (zero length)\n",
     Result::Kept},
    {"zero-length frames", {"decode", "@empty.raw", "$out"}, "out", 1, "empty.raw: no audio in it", Result::Kept},
    {"frames with a partial frame", {"decode", "@partial.frames", "$out"}, "out.wav", 1,
     "partial.frames: ends in a partial frame of 5 bytes", Result::Kept},
    {"output in a missing folder", {"encode", "@speech.wav", "$dir/nowhere/out"}, "out", 1,
     "brenvo: $dir/nowhere/out: No such file or directory\n", Result::Kept},
    {"output is the input", {"roundtrip", "--raw", "$out", "$dir/./out"}, "out", 1, "$dir/./out: is the input file\n",
     Result::Kept},
    {"output is /dev/full", {"encode", "@speech.wav", "/dev/full"}, "out", 1,
     "brenvo: /dev/full: No space left on device\n", Result::Kept},
    {"header states 1 Hz", {"encode", "@rate1.wav", "$out"}, "out", 1,
     "rate1.wav: its header states a sample rate of 1 Hz; audio is read at 1000 to 768000 Hz (below 1 kHz", Result::Kept},

    // A header that promises more than the file holds: coded as far as it
    // goes, with both lengths; with --strict a failure.
    {"WAV shorter than its header", {"roundtrip", "@lie.wav", "$out"}, "out.wav", 0,
     "lie.wav: cut short: its header promises 12500000 samples (1562.5 s), the file holds 15000 (1.9 s); coded as "
     "far as it goes (--strict makes this a failure)\n",
     Result::Audio, SF_FORMAT_WAV, 8000, 15000},
    {"WAV shorter than its header, --strict", {"encode", "--strict", "@lie.wav", "$out"}, "out", 1,
     "lie.wav: cut short: its header promises 12500000 samples (1562.5 s), the file holds 15000 (1.9 s)\n",
     Result::Kept},
    {"AIFF shorter than its header, --strict", {"encode", "--strict", "@cut.aiff", "$out"}, "out", 1,
     "cut.aiff: cut short: its header promises 24000 samples (3.0 s), the file holds ", Result::Kept},
    {"WAV with a stream's placeholder length, --strict", {"encode", "--strict", "@piped.wav", "$out"}, "out", 0, "",
     Result::FrameToolFrames},
    {"AIFF with a stream's placeholder length, --strict", {"encode", "--strict", "@piped.aiff", "$out"}, "out", 0, "",
     Result::FrameToolFrames},
    {"AU shorter than its header, --strict", {"roundtrip", "--strict", "@cut.au", "$out"}, "out.au", 1,
     "cut.au: cut short: its header promises 24000 samples (3.0 s), the file holds ", Result::Kept},

    // Decoding writes what its output's name says, or raw PCM with --raw,
    // and takes frames, not audio files (unless --frames says they are).
    {"decode to .mp3", {"decode", "@speech.frames", "$out"}, "out.mp3", 1,
     "brenvo: $out: cannot write .mp3 files: audio is written as .wav .flac .aiff .aif .au .ogg .oga, and as raw PCM "
     "for .raw, .pcm or no ending (--raw writes raw PCM under any name)\n",
     Result::Kept},
    {"decode --raw to .mp3", {"decode", "--raw", "@speech.frames", "$out"}, "out.mp3", 0, "", Result::FrameToolDecoded},
    {"decode a WAV", {"decode", "@ten.wav", "$out"}, "out.raw", 1, "ten.wav: is a WAV file: use encode\n",
     Result::Kept},
    {"decode an AIFF", {"decode", "@speech.aiff", "$out"}, "out.raw", 1, "speech.aiff: is an AIFF file: use encode\n",
     Result::Kept},
    {"decode --frames of WAV-like frames", {"decode", "--frames", "@ten.wav", "$out"}, "out.raw", 0, "",
     Result::Audio, 0, 8000, 48040 / 10 * 80},

    // The output: the last path, or named by -o (before or after the input,
    // as flac takes it); an existing one kept with --no-clobber.
    {"-o after the input", {"encode", "@speech.wav", "-o", "$out"}, "out.frames", 0, "", Result::FrameToolFrames},
    {"--output before the input", {"encode", "--output", "$out", "@speech.raw"}, "out", 0, "",
     Result::FrameToolFrames},
    {"-o names a folder", {"encode", "@speech.wav", "-o", "$dir"}, "out", 1,
     "brenvo: $dir: is a folder (--output-dir $dir codes into it)\n", Result::Kept},
    {"-o with two inputs", {"encode", "-o", "$out", "@speech.wav", "@speech.raw"}, "out", 2,
     "-o names the output of one input; for many, --output-dir DIR (-d DIR) codes each into DIR", Result::Kept},
    {"-o with an output after the input", {"encode", "@speech.wav", "$dir/other", "-o", "$out"}, "out", 2,
     "-o names the output of one input", Result::Kept},
    {"-o with -d", {"encode", "-o", "$out", "-d", "$dir", "@speech.wav"}, "out", 2, "not both", Result::Kept},
    {"--no-clobber", {"encode", "-n", "@speech.wav", "$out"}, "out", 0,
     "brenvo: $out: exists, not replaced (--no-clobber)\n", Result::Kept},
    {"--no-clobber, quiet", {"roundtrip", "-q", "--no-clobber", "@speech.wav", "$out"}, "out.wav", 0, "",
     Result::Kept},
    {"--no-clobber and the output is the input", {"roundtrip", "-n", "--raw", "$out", "$dir/./out"}, "out", 1,
     "$dir/./out: is the input file\n", Result::Kept},

    // Wrong usage: exit 2, what is wrong, and where to look.
    {"no command", {}, "out", 2, "brenvo: no command given\nTry 'brenvo --help' for more information.\n", Result::Kept},
    {"unknown command", {"play", "@speech.wav"}, "out", 2, "unknown command 'play'", Result::Kept},
    {"unknown option", {"encode", "--fast", "@speech.wav", "$out"}, "out", 2, "unknown option '--fast'", Result::Kept},
    {"option of another command", {"encode", "--loss", "5", "@speech.wav", "$out"}, "out", 2,
     "--loss is an option of roundtrip, not of encode", Result::Kept},
    {"missing value", {"roundtrip", "@speech.wav", "$out", "--seed"}, "out", 2, "option '--seed' needs a value",
     Result::Kept},
    {"bad number", {"decode", "--rate", "fast", "@speech.frames", "$out"}, "out", 2, "--rate needs a whole number",
     Result::Kept},
    {"loss above 100 %", {"roundtrip", "--loss", "101", "@speech.wav", "$out"}, "out", 2, "--loss needs a percentage",
     Result::Kept},
    {"burst without loss", {"roundtrip", "--burst", "3", "@speech.wav", "$out"}, "out", 2, "--burst needs --loss",
     Result::Kept},
    {"more loss than bursts allow", {"roundtrip", "--loss", "60", "--burst", "1", "@speech.wav", "$out"}, "out", 2,
     "frame loss can be at most 50 percent", Result::Kept},
    {"one path", {"encode", "@speech.wav"}, "out", 2, "needs an input and an output path", Result::Kept},
    {"three paths", {"encode", "@speech.wav", "@speech.raw", "$out"}, "out", 2, "too many paths", Result::Kept},
    {"- among many inputs", {"encode", "-d", "$dir", "-", "@speech.wav"}, "out", 2, "cannot be one of many inputs",
     Result::Kept},
    {"--jobs for one file", {"encode", "--jobs", "2", "@speech.wav", "$out"}, "out", 2, "--jobs needs --output-dir",
     Result::Kept},
    {"--raw with --wav", {"decode", "--raw", "--wav", "@speech.frames", "$out"}, "out", 2,
     "--raw and --wav ask for different outputs", Result::Kept},
    {"--frames for encode", {"encode", "--frames", "@speech.wav", "$out"}, "out", 2,
     "--frames is an option of decode, not of encode", Result::Kept},
};

// Stands at the output path before each run, and Kept compares against it byte by byte. The rows
// whose output is their input also read it as raw PCM; its even size makes it 617 whole samples.
const std::vector<unsigned char> kOlderOutput(1234, 0x55);

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains from is not
    // expanded again and the loop ends. from must not be empty, because an empty string is found
    // at every position.
    for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
    return s;
}

}  // namespace

// Runs the table row by row: expand the placeholders, put the older output in place, run the tool,
// then check exit status, both streams and the file. Failed EXPECT checks let the remaining rows
// run, whereas a failed ASSERT ends the whole test at that row.
TEST_F(BrenvoTest, EveryCase) {
    const std::vector<unsigned char> frame_tool_frames = file_bytes(input("speech.frames"));
    const std::vector<unsigned char> frame_tool_decoded = file_bytes(input("speech.decoded"));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Made anew for each row and removed at the end of the loop body, so no output is left
        // over for the next row.
        TempDir dir;
        const std::string out = dir.path(c.out_name);
        // Used for arguments and messages alike, so a path in an expected message is spelled just
        // as the tool was given it.
        auto expand = [&](std::string s) {
            s = replace_all(s, "$out", out);
            s = replace_all(s, "$dir", dir.dir());
            // The mark counts only as the first character, so an input cannot be named in the
            // middle of a string. That is why messages about prepared inputs begin with the bare
            // file name, as in "empty.wav: no audio in it", and match behind whatever folder is
            // printed. An empty message passes through unchanged, since s[0] of an empty string is
            // the null character.
            if (s[0] == '@') s = input(s.substr(1));
            return s;
        };
        // Has to come before the run: a tool that wrongly creates, empties or removes its output
        // on a failure is noticed only because something stood there.
        write_file(out, kOlderOutput);
        std::vector<std::string> args;
        for (const std::string& a : c.args) args.push_back(expand(a));

        const ToolRun run = brenvo(args);
        EXPECT_EQ(run.exit_code, c.exit_code);
        // No row sends audio to standard output, so text there is a failure even when the tool
        // otherwise did its work, for example a notice printed to the wrong stream.
        EXPECT_EQ(run.out, "") << "standard output";
        const std::string message = expand(c.message);
        // An empty message demands silence, as for the -q row that converts 44.1 kHz input. It
        // needs its own branch because find would report an empty string as present in any text.
        if (message.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_NE(run.err.find(message), std::string::npos) << "printed: " << run.err;
        }

        // Read from the path made of out_name, whatever path the arguments gave the tool.
        const std::vector<unsigned char> bytes = file_bytes(out);
        // This is the fixture's struct; the enumerator of the same name is reached only as
        // Result::Audio, so the two do not clash.
        Audio audio;
        switch (c.result) {
            case Result::Kept:
                // Covers content and length together, so a file that was rewritten, cut or removed
                // fails; a missing one reads as empty.
                EXPECT_TRUE(bytes == kOlderOutput);
                break;
            case Result::FrameToolFrames:
                // On a mismatch the size tells a wrong length from wrong content, as the bytes
                // themselves are not printed.
                EXPECT_TRUE(bytes == frame_tool_frames) << bytes.size() << " bytes";
                break;
            case Result::FrameToolDecoded:
                EXPECT_TRUE(bytes == frame_tool_decoded) << bytes.size() << " bytes";
                break;
            // The braces are required: without them the jump to the next case label would pass the
            // initialization of decoded, which C++ does not allow.
            case Result::Frames: {
                // 3 s at 8000 Hz are 24000 samples, or 300 frames of 80, and 10 bytes a frame make
                // 3000.
                ASSERT_EQ(bytes.size(), 3000u);
                // The tool's own decoder serves as the check that the frames are well formed;
                // check.wav goes into the case's folder and is removed with it.
                const ToolRun decoded = brenvo({"decode", out, dir.path("check.wav")});
                EXPECT_EQ(decoded.exit_code, 0) << decoded.err;
                break;
            }
            case Result::Audio:
                if (c.format == 0) {
                    // Two bytes a sample: 24000 samples give 48000 bytes. The row with ten.wav as
                    // frames expects 48040 / 10 = 4804 frames, so 384320 samples and 768640 bytes.
                    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(2 * c.length));
                    break;
                }
                // Stops here when the file cannot be read, since the checks below would only
                // compare fields that were never filled.
                ASSERT_TRUE(read_audio(out, audio));
                EXPECT_EQ(audio.format, c.format);
                EXPECT_EQ(audio.rate, c.rate);
                // Holds for stereo inputs too: the roundtrip rows for speech44.wav and speech.flac
                // expect their two channels mixed down to one.
                EXPECT_EQ(audio.channels, 1);
                // The exact count shows that a roundtrip restores the input's length after going
                // through 8000 Hz and back, with no samples added or lost at the ends.
                EXPECT_EQ(static_cast<long>(audio.samples.size()), c.length);
                break;
        }
    }
}
