// The brenvo tool in the ways the table cannot show: pipes, alignment, the
// loss seed, many files on threads, interruption, closed descriptors and
// the progress display on a terminal.
#include <gtest/gtest.h>
#include <pty.h>
#include <sndfile.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "alignment.h"
#include "brenvo.h"
#include "brenvo_fixture.h"
#include "handle_coding.h"
#include "run_seeds.h"
#include "run_tool.h"
#include "synthetic_cases.h"

using namespace tool_test;

namespace {

ToolRun shell(const std::string& command) {
    RunOptions o;
    o.split = true;
    return run_tool("/bin/sh", {"-c", command}, o);
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// What brenvo shows on a terminal of its own, and how it ended.
struct TerminalRun {
    bool started = false;  // false: no pseudo-terminal on this system (why says why)
    std::string why;
    int status = 0;        // as waitpid gives it
    std::string seen;
    double seconds = 0;
};

TerminalRun on_terminal(std::vector<std::string> args) {
    args.insert(args.begin(), BRENVO_TOOL);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    TerminalRun run;
    int terminal = -1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    // A chroot or container without /dev/pts has no terminal to offer.
    if (pid < 0) {
        run.why = std::string("no pseudo-terminal on this system: forkpty: ") + std::strerror(errno);
        return run;
    }
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    run.started = true;
    char buf[4096];
    ssize_t n;
    while ((n = read(terminal, buf, sizeof buf)) > 0) run.seen.append(buf, static_cast<std::size_t>(n));
    close(terminal);
    waitpid(pid, &run.status, 0);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

}  // namespace

TEST_F(BrenvoTest, HelpAndVersion) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"-h"}, {"roundtrip", "--help"}}) {
        const ToolRun run = brenvo(args);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.out.rfind("Usage: brenvo COMMAND", 0), 0u) << run.out;
        EXPECT_EQ(run.err, "");
    }
    const ToolRun run = brenvo({"--version"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, std::string("brenvo ") + Brenvo_version() + "\n");
}

// Standard input and output, both ways, give byte for byte what files give:
// FLAC, WAV and raw PCM read from a pipe, WAV written to one.
TEST_F(BrenvoTest, PipesGiveWhatFilesGive) {
    TempDir dir;
    const std::string tool = quoted(BRENVO_TOOL);
    ASSERT_EQ(brenvo({"encode", input("speech.flac"), dir.path("file.frames")}).exit_code, 0);
    ASSERT_EQ(brenvo({"decode", dir.path("file.frames"), dir.path("file.wav")}).exit_code, 0);

    const ToolRun piped = shell(std::string(SOX_PROGRAM) + " " + quoted(input("speech44.wav")) + " -t flac - | " +
                                tool + " encode - - | " + tool + " decode --wav - - > " + quoted(dir.path("pipe.wav")));
    EXPECT_EQ(piped.exit_code, 0) << piped.err;
    EXPECT_TRUE(file_bytes(dir.path("pipe.wav")) == file_bytes(dir.path("file.wav")));

    for (const std::string in : {"speech.wav", "speech.raw"}) {
        SCOPED_TRACE(in);
        const std::string raw = in == "speech.raw" ? " --raw" : "";
        const ToolRun run = shell("cat " + quoted(input(in)) + " | " + tool + " encode" + raw + " - - | cat > " +
                                  quoted(dir.path("pipe.frames")));
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_TRUE(file_bytes(dir.path("pipe.frames")) == file_bytes(input("speech.frames")));
    }
}

// The codec's LSP stability warnings, printed on standard output, stay out
// of decoded samples written there.
TEST_F(BrenvoTest, WarningsStayOutOfSamplesOnStandardOutput) {
    TempDir dir;
    const std::vector<unsigned char> bits = brenvo_test::lsp_extremes();
    write_file(dir.path("in.frames"), bits);
    RunOptions o;
    o.split = true;
    const ToolRun run = run_tool(BRENVO_TOOL, {"decode", dir.path("in.frames"), "-"}, o);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("lsp_stability warning High \n"), std::string::npos);
    EXPECT_TRUE(run.out == brenvo_test::decoded_bytes(bits));
}

// Aligned output lines up with the input: the cross-correlation peaks at lag
// 0 at 8 kHz, and within one 8 kHz sample at 44.1 kHz (the codec's filters
// lead by a fraction of a sample).
TEST_F(BrenvoTest, AlignedOutputLinesUpWithTheInput) {
    TempDir dir;
    ASSERT_EQ(brenvo({"decode", "--align", input("speech.frames"), dir.path("aligned.wav")}).exit_code, 0);
    Audio in, out;
    ASSERT_TRUE(read_audio(input("speech.wav"), in));
    ASSERT_TRUE(read_audio(dir.path("aligned.wav"), out));
    EXPECT_EQ(brenvo_test::peak_lag(as_double(in.samples), as_double(out.samples), 80), 0);

    ASSERT_EQ(brenvo({"roundtrip", input("speech44.wav"), dir.path("rt44.wav")}).exit_code, 0);
    ASSERT_TRUE(read_audio(input("speech44.wav"), in));
    ASSERT_TRUE(read_audio(dir.path("rt44.wav"), out));
    EXPECT_LT(std::abs(brenvo_test::peak_lag(as_double(in.samples), as_double(out.samples), 441)) * 8000, 44100);
}

// Without loss, the channel gives what encode and an aligned decode give,
// and then the input's last 40 samples, which an aligned decode cannot.
TEST_F(BrenvoTest, RoundtripWithoutLossIsEncodeAndAlignedDecode) {
    TempDir dir;
    ASSERT_EQ(brenvo({"roundtrip", "--loss", "0", input("speech.wav"), dir.path("rt.wav")}).exit_code, 0);
    ASSERT_EQ(brenvo({"encode", input("speech.wav"), dir.path("f")}).exit_code, 0);
    ASSERT_EQ(brenvo({"decode", "--align", dir.path("f"), dir.path("d.wav")}).exit_code, 0);
    Audio rt, d;
    ASSERT_TRUE(read_audio(dir.path("rt.wav"), rt));
    ASSERT_TRUE(read_audio(dir.path("d.wav"), d));
    ASSERT_EQ(rt.samples.size(), 24000u);
    ASSERT_EQ(d.samples.size(), 24000u - 40);
    EXPECT_TRUE(std::equal(d.samples.begin(), d.samples.end(), rt.samples.begin()));
}

// A float file comes back as a float file at full scale: each sample the
// 16-bit sample / 32768, as the same speech in a 16-bit file gives it (not
// the 16-bit value itself, which libsndfile writes unless told to scale),
// and with nothing in it that changes from run to run.
TEST_F(BrenvoTest, FloatInputComesBackAsFloatAtFullScale) {
    TempDir dir;
    ASSERT_EQ(run_tool(SOX_PROGRAM, {input("speech.wav"), "-e", "floating-point", "-b", "32", dir.path("f.wav")})
                  .exit_code,
              0);
    ASSERT_EQ(brenvo({"roundtrip", "--loss", "5", "--seed", "1", dir.path("f.wav"), dir.path("rt_f.wav")}).exit_code, 0);
    ASSERT_EQ(brenvo({"roundtrip", "--loss", "5", "--seed", "1", input("speech.wav"), dir.path("rt.wav")}).exit_code, 0);
    Audio rt;
    ASSERT_TRUE(read_audio(dir.path("rt.wav"), rt));
    SF_INFO info = {};
    SNDFILE* f = sf_open(dir.path("rt_f.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
    std::vector<float> samples(static_cast<std::size_t>(info.frames));
    EXPECT_EQ(sf_readf_float(f, samples.data(), info.frames), info.frames);
    sf_close(f);
    ASSERT_EQ(samples.size(), rt.samples.size());
    for (std::size_t i = 0; i < samples.size(); i++)
        ASSERT_EQ(samples[i], rt.samples[i] / 32768.0f) << "sample " << i;
    // Without the time of writing (libsndfile's PEAK chunk), so that a run
    // repeated gives the same bytes.
    const std::vector<unsigned char> bytes = file_bytes(dir.path("rt_f.wav"));
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), std::begin("PEAK"), std::end("PEAK") - 1), bytes.end());
}

// The same seed loses the same frames, another seed others; without a seed
// the one drawn is reported, and giving it repeats the run.
TEST_F(BrenvoTest, LossIsReproducibleWithItsSeed) {
    TempDir dir;
    auto lossy = [&](const std::string& name, std::vector<std::string> seed) {
        std::vector<std::string> args = {"roundtrip", "--loss", "15", "--burst", "3"};
        args.insert(args.end(), seed.begin(), seed.end());
        args.insert(args.end(), {input("speech.wav"), dir.path(name)});
        const ToolRun run = brenvo(args);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        return run.err;
    };
    lossy("a.wav", {"--seed", "5"});
    lossy("b.wav", {"--seed", "5"});
    lossy("c.wav", {"--seed", "6"});
    EXPECT_TRUE(file_bytes(dir.path("a.wav")) == file_bytes(dir.path("b.wav")));
    EXPECT_FALSE(file_bytes(dir.path("a.wav")) == file_bytes(dir.path("c.wav")));
    ASSERT_EQ(brenvo({"roundtrip", input("speech.wav"), dir.path("clean.wav")}).exit_code, 0);
    EXPECT_FALSE(file_bytes(dir.path("a.wav")) == file_bytes(dir.path("clean.wav")));

    const std::string said = lossy("random.wav", {});
    const std::size_t at = said.find(", seed ");
    ASSERT_NE(at, std::string::npos) << said;
    lossy("repeated.wav", {"--seed", said.substr(at + 7, said.find('\n', at) - at - 7)});
    EXPECT_TRUE(file_bytes(dir.path("random.wav")) == file_bytes(dir.path("repeated.wav")));
}

// Many files on two threads: the good ones are coded as they would be alone
// (each with the seed made from the run's and its name), the bad one and a
// second input with the same output name are reported, and the run ends with
// 1 and a summary.
TEST_F(BrenvoTest, ManyFilesOneBad) {
    TempDir dir;
    const std::string out_dir = dir.path("out");
    const ToolRun run = brenvo({"roundtrip", "-d", out_dir, "--jobs", "2", "--loss", "10", "--seed", "40",
                                input("speech.wav"), input("broken.wav"), input("speech44.wav"), input("speech.flac"),
                                input("speech.wav")});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("broken.wav: not a readable audio file"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(out_dir + "/speech.wav: also the output of " + input("speech.wav")), std::string::npos);
    EXPECT_NE(run.err.find("brenvo: 3 of 5 files coded into " + out_dir + ", 2 failed\n"), std::string::npos);

    const std::set<std::string> made = {"speech.wav", "speech44.wav", "speech.flac"};
    for (const std::string& name : made) {
        SCOPED_TRACE(name);
        const std::string seed = std::to_string(brenvo::audio::file_seed(40, name));
        ASSERT_EQ(brenvo({"roundtrip", "--loss", "10", "--seed", seed, input(name), dir.path(name)}).exit_code, 0);
        EXPECT_TRUE(file_bytes(out_dir + "/" + name) == file_bytes(dir.path(name)));
    }
    EXPECT_FALSE(file_exists(out_dir + "/broken.wav"));

    const ToolRun encode = brenvo({"encode", "-q", "-d", out_dir, "-j", "3", input("speech.raw"), input("speech16.wav")});
    EXPECT_EQ(encode.exit_code, 0);
    EXPECT_EQ(encode.err, "");
    EXPECT_TRUE(file_bytes(out_dir + "/speech.frames") == file_bytes(input("speech.frames")));
    EXPECT_EQ(file_bytes(out_dir + "/speech16.frames").size(), 3000u);
}

// Interrupted while it reads an endless pipe: the older output stays, and
// nothing half-written is left beside it.
TEST_F(BrenvoTest, InterruptLeavesTheOlderOutput) {
    TempDir dir;
    const std::vector<unsigned char> older(100, 7);
    write_file(dir.path("out"), older);
    RunOptions o;
    o.endless_input = true;
    o.signal = SIGINT;
    o.interrupt_after_ms = 300;
    const ToolRun run = brenvo({"encode", "--raw", "-", dir.path("out")}, o);
    EXPECT_EQ(run.signal, SIGINT);
    EXPECT_TRUE(file_bytes(dir.path("out")) == older);
    EXPECT_EQ(directory_entries(dir.dir()), std::set<std::string>{"out"});
}

// Started with standard input and output closed: named files work (/dev/null
// too), but "-" and the names of the closed descriptors are nobody's input
// or output, and are refused.
TEST_F(BrenvoTest, StartedWithStdinAndStdoutClosed) {
    TempDir dir;
    RunOptions o;
    o.close_stdin_stdout = true;
    const ToolRun run = brenvo({"encode", input("speech44.wav"), dir.path("out")}, o);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(file_bytes(dir.path("out")).size(), 3000u);
    EXPECT_EQ(brenvo({"encode", input("speech.wav"), "/dev/null"}, o).exit_code, 0);

    const struct {
        std::vector<std::string> args;
        std::string message;
    } refused[] = {
        {{"encode", input("speech.wav"), "-"}, "brenvo: standard output: Closed when the program started\n"},
        {{"decode", input("speech.frames"), "/dev/stdout"}, "brenvo: /dev/stdout: Closed when the program started\n"},
        {{"encode", "--raw", "-", dir.path("out")}, "brenvo: standard input: Closed when the program started\n"},
        {{"roundtrip", "/dev/stdin", dir.path("out")}, "brenvo: /dev/stdin: Closed when the program started\n"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.message);
        const ToolRun closed = brenvo(r.args, o);
        EXPECT_EQ(closed.exit_code, 1);
        EXPECT_EQ(closed.err, r.message);
        EXPECT_EQ(file_bytes(dir.path("out")).size(), 3000u);
    }
}

// Standard output redirected into the input (or standard input coming from
// the output) is the input file, however it is spelt: refused before a byte
// is written, rather than read back without end or written over.
TEST_F(BrenvoTest, OutputIsTheInputThroughARedirection) {
    TempDir dir;
    const std::string tool = quoted(BRENVO_TOOL), raw = quoted(dir.path("in.raw")),
                      frames = quoted(dir.path("in.frames"));
    const std::string commands[] = {
        tool + " decode - - < " + frames + " >> " + frames,
        tool + " decode " + frames + " - >> " + frames,
        tool + " roundtrip -r - - < " + raw + " >> " + raw,
        tool + " encode -r " + raw + " - >> " + raw,
        tool + " encode -r " + raw + " - 1<> " + raw,
        tool + " encode -r " + raw + " /dev/stdout >> " + raw,
        quoted(BRENVO_DECODER_TOOL) + " /dev/stdin /dev/stdout < " + frames + " >> " + frames,
    };
    const std::vector<unsigned char> speech = file_bytes(input("speech.raw")), bits = file_bytes(input("speech.frames"));
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        write_file(dir.path("in.raw"), speech);
        write_file(dir.path("in.frames"), bits);
        // Bounded either way: a tool that reads back its own output stops at
        // the size limit, or at the timeout.
        RunOptions o;
        o.split = true;
        o.file_size_limit = 1 << 20;
        const ToolRun run = run_tool("timeout", {"20", "/bin/sh", "-c", command}, o);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_NE((run.err + run.out).find("is the input file"), std::string::npos) << run.err;
        EXPECT_TRUE(file_bytes(dir.path("in.raw")) == speech);
        EXPECT_TRUE(file_bytes(dir.path("in.frames")) == bits);
    }
}

// No memory for a codec object: "out of memory", exit 1, the older output
// untouched, for every command.
TEST_F(BrenvoTest, OutOfMemory) {
    if (!tools_run_natively()) GTEST_SKIP() << "the tools run under an emulator: nothing to preload into";
    TempDir dir;
    const std::vector<unsigned char> older(100, 7);
    const struct {
        std::vector<std::string> args;
        const char* object;
        std::string name;
    } runs[] = {
        {{"encode", input("speech.wav"), dir.path("out")}, "encoder", "speech.wav"},
        {{"decode", input("speech.frames"), dir.path("out")}, "decoder", "speech.frames"},
        {{"roundtrip", input("speech.raw"), dir.path("out")}, "decoder", "speech.raw"},
        {{"encode", "-d", dir.path("many"), input("speech16.wav"), input("speech.raw")}, "encoder", "speech.raw"},
    };
    mkdir(dir.path("many").c_str(), 0777);
    for (const auto& r : runs) {
        SCOPED_TRACE(r.args[0] + " " + r.args[1]);
        write_file(dir.path("out"), older);
        const ToolRun run = brenvo(r.args, out_of_memory(r.object));
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_NE(run.err.find(r.name + ": out of memory\n"), std::string::npos) << run.err;
        EXPECT_TRUE(file_bytes(dir.path("out")) == older);
    }
    EXPECT_EQ(directory_entries(dir.path("many")), std::set<std::string>{});
    EXPECT_EQ(directory_entries(dir.dir()), (std::set<std::string>{"many", "out"}));
}

// An input cut while it is read: coded as far as it goes with a warning
// that gives both lengths, or with --strict a failure. The input is cut once
// the first frames arrive on standard output (a pipe that is not read
// meanwhile, so the tool is far from the end then).
TEST_F(BrenvoTest, InputCutWhileItIsRead) {
    TempDir dir;
    // 252 s of speech to encode, and 300 s of frames to decode.
    const std::vector<unsigned char> speech = file_bytes(input("speech.raw")), bits = file_bytes(input("speech.frames"));
    std::vector<unsigned char> long_speech, long_bits;
    while (long_speech.size() < 4000000) long_speech.insert(long_speech.end(), speech.begin(), speech.end());
    while (long_bits.size() < 300000) long_bits.insert(long_bits.end(), bits.begin(), bits.end());
    const struct {
        const char* command;
        const std::vector<unsigned char>& input;
        std::string promise;
        std::size_t whole_output;
    } runs[] = {
        {"encode", long_speech, "2016000 samples (252.0 s)", long_speech.size() / 16},
        {"decode", long_bits, "2400000 samples (300.0 s)", long_bits.size() * 16},
    };
    for (const auto& r : runs) {
        for (const bool strict : {false, true}) {
            SCOPED_TRACE(std::string(r.command) + (strict ? " --strict" : ""));
            const std::string in = dir.path(std::string("long.") + (r.command[0] == 'e' ? "raw" : "frames"));
            write_file(in, r.input);
            RunOptions o;
            o.truncate_on_output = in;
            std::vector<std::string> args = {r.command, in, "-"};
            if (strict) args.insert(args.begin() + 1, "--strict");
            const ToolRun run = brenvo(args, o);
            EXPECT_EQ(run.exit_code, strict ? 1 : 0);
            const std::string said = in + ": cut short while it was read: " + r.promise + " when it was opened, ";
            EXPECT_EQ(run.err.rfind("brenvo: " + said, 0), 0u) << run.err;
            EXPECT_EQ(run.err.find("; coded as far as it goes") != std::string::npos, !strict) << run.err;
            EXPECT_GT(run.out.size(), 0u);
            EXPECT_LT(run.out.size(), r.whole_output / 2);
        }
    }
}

// Many files: the summary counts the inputs that were cut short; with
// --strict they are failures.
TEST_F(BrenvoTest, SummaryCountsInputsCutShort) {
    TempDir dir;
    const ToolRun run = brenvo({"encode", "-d", dir.dir(), input("lie.wav"), input("speech.raw")});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.err.find("lie.wav: cut short: its header promises"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("brenvo: 2 of 2 files coded into " + dir.dir() + ", 1 cut short\n"), std::string::npos)
        << run.err;
    const ToolRun strict = brenvo({"encode", "--strict", "--output-dir", dir.path("strict"), input("lie.wav"), input("speech.raw")});
    EXPECT_EQ(strict.exit_code, 1);
    EXPECT_NE(strict.err.find("brenvo: 1 of 2 files coded into " + dir.path("strict") + ", 1 failed\n"),
              std::string::npos)
        << strict.err;
    EXPECT_EQ(directory_entries(dir.path("strict")), std::set<std::string>{"speech.frames"});
}

// Output names: any legal length (255 bytes, the most a name can have)
// works; a symbolic link to nothing is refused, and stays as it was. The
// same for the frame tools, which write through the same code.
TEST_F(BrenvoTest, OutputNames) {
    TempDir dir;
    const std::string longest = dir.path(std::string(255 - 7, 'n') + ".frames");
    ASSERT_EQ(symlink("nowhere/missing", dir.path("dangling").c_str()), 0);
    for (const bool frame_tool : {false, true}) {
        SCOPED_TRACE(frame_tool ? "frame tool" : "brenvo");
        auto encode = [&](const std::string& out) {
            return frame_tool ? run_tool(BRENVO_ENCODER_TOOL, {input("speech.raw"), out})
                              : brenvo({"encode", input("speech.raw"), out});
        };
        const ToolRun made = encode(longest);
        EXPECT_EQ(made.exit_code, 0) << made.err << made.out;
        EXPECT_TRUE(file_bytes(longest) == file_bytes(input("speech.frames")));

        const ToolRun refused = encode(dir.path("dangling"));
        EXPECT_EQ(refused.exit_code, 1);
        const std::string why = frame_tool ? "\nError opening output file " + dir.path("dangling") +
                                                 "!\nNot writing through dangling symlink\n"
                                           : "brenvo: " + dir.path("dangling") + ": Not writing through dangling symlink\n";
        EXPECT_NE((frame_tool ? refused.out : refused.err).find(why), std::string::npos) << refused.out << refused.err;
        char target[64] = {};
        EXPECT_EQ(readlink(dir.path("dangling").c_str(), target, sizeof target - 1), 15);
        EXPECT_EQ(directory_entries(dir.dir()), (std::set<std::string>{"dangling", longest.substr(dir.dir().size() + 1)}));
        unlink(longest.c_str());
    }
}

// On a terminal: one line, redrawn in place at most ten times a second, with
// percentage, audio time and speed, and erased at the end; with --quiet,
// nothing.
TEST_F(BrenvoTest, ProgressOnATerminal) {
    TempDir dir;
    // Seven and a half minutes of speech: long enough to be shown in progress
    // (the first redraw comes after 0.1 s) even on the fastest kernels.
    const std::vector<unsigned char> speech = file_bytes(input("speech.raw"));
    std::vector<unsigned char> long_speech;
    for (int i = 0; i < 150; i++) long_speech.insert(long_speech.end(), speech.begin(), speech.end());
    write_file(dir.path("long.raw"), long_speech);

    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "not quiet");
        std::vector<std::string> args = {"roundtrip", "--loss", "5", "--seed", "1"};
        if (quiet) args.push_back("-q");
        args.insert(args.end(), {dir.path("long.raw"), dir.path("out.raw")});
        const TerminalRun run = on_terminal(args);
        if (!run.started) GTEST_SKIP() << run.why;
        const std::string& seen = run.seen;
        const double seconds = run.seconds;
        ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << seen;
        if (quiet) {
            EXPECT_EQ(seen, "");
            continue;
        }

        std::size_t redraws = 0, last = std::string::npos;
        for (std::size_t p = seen.find("\r"); p != std::string::npos; p = seen.find("\r", p + 1)) {
            if (seen.compare(p, 2, "\r\n") == 0 || seen.compare(p, 4, "\r\033[K") == 0) continue;
            redraws++;
            last = p;
            EXPECT_TRUE(seen.compare(p + 5, 1, "%") == 0 || seen.compare(p + 4, 1, "%") == 0) << seen.substr(p, 60);
        }
        ASSERT_GT(redraws, 0u) << seen;
        EXPECT_LE(redraws, static_cast<std::size_t>(seconds * 10) + 1) << seconds << " s";
        EXPECT_NE(seen.find("of audio done, ", last), std::string::npos);
        EXPECT_NE(seen.find("x real time\033[K", last), std::string::npos);
        EXPECT_NE(seen.find("\r\033[K", last), std::string::npos) << "not erased at the end";
    }
}

// A single file on a terminal ends with one line saying what was written:
// the name, the audio's length, the frames (lost ones too), the size and
// the speed. Not with --quiet, and never when standard error is not a
// terminal (the table's runs).
TEST_F(BrenvoTest, SummaryOfOneFileOnATerminal) {
    TempDir dir;
    const struct {
        std::vector<std::string> args;
        std::string line;
    } runs[] = {
        {{"encode", input("speech.wav"), "-o", dir.path("out.frames")},
         "brenvo: wrote " + dir.path("out.frames") + ": 300 frames (3.00 s of audio), 3000 bytes, in "},
        {{"decode", "--rate", "16000", input("speech.frames"), dir.path("out.wav")},
         "brenvo: wrote " + dir.path("out.wav") + ": 3.00 s of audio from 300 frames, 96044 bytes, in "},
        {{"roundtrip", "--loss", "20", "--seed", "42", input("speech.wav"), dir.path("rt.wav")},
         "brenvo: wrote " + dir.path("rt.wav") + ": 3.00 s of audio at 8000 Hz, "},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.args[0]);
        const TerminalRun run = on_terminal(r.args);
        if (!run.started) GTEST_SKIP() << run.why;
        ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.seen;
        const std::size_t at = run.seen.rfind("brenvo: wrote ");
        ASSERT_NE(at, std::string::npos) << run.seen;
        EXPECT_EQ(run.seen.compare(at, r.line.size(), r.line), 0) << run.seen.substr(at);
        EXPECT_NE(run.seen.find("x real time)\r\n", at), std::string::npos) << run.seen.substr(at);
    }
    const TerminalRun lossy = on_terminal(runs[2].args);
    EXPECT_NE(lossy.seen.find(" frames lost, 48044 bytes, in "), std::string::npos) << lossy.seen;
    const TerminalRun quiet = on_terminal({"encode", "-q", input("speech.wav"), dir.path("q.frames")});
    EXPECT_EQ(quiet.seen, "");
}

// With a folder, each file's losses come from the run's seed and the file's
// name: as the file alone with that seed, and unchanged when other files
// join the run. A drawn seed is said even with --quiet.
TEST_F(BrenvoTest, SeedsOfManyFilesComeFromTheRunSeedAndTheirNames) {
    TempDir dir;
    const std::vector<std::string> loss = {"roundtrip", "--loss", "20", "--burst", "2"};
    auto run_into = [&](const std::string& out, std::vector<std::string> extra) {
        std::vector<std::string> args = loss;
        args.insert(args.end(), {"-d", dir.path(out)});
        args.insert(args.end(), extra.begin(), extra.end());
        const ToolRun run = brenvo(args);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        return run.err;
    };
    run_into("one", {"--seed", "7", input("speech.wav")});
    run_into("three", {"--seed", "7", input("speech16.wav"), input("speech.raw"), input("speech.wav")});
    EXPECT_TRUE(file_bytes(dir.path("one/speech.wav")) == file_bytes(dir.path("three/speech.wav")));
    std::vector<std::string> alone = loss;
    alone.insert(alone.end(), {"--seed", std::to_string(brenvo::audio::file_seed(7, "speech.wav")), input("speech.wav"),
                               dir.path("alone.wav")});
    ASSERT_EQ(brenvo(alone).exit_code, 0);
    EXPECT_TRUE(file_bytes(dir.path("alone.wav")) == file_bytes(dir.path("one/speech.wav")));

    const std::string said = run_into("drawn", {"-q", input("speech.wav")});
    const std::size_t at = said.find(", seed ");
    ASSERT_NE(at, std::string::npos) << said;
    run_into("again", {"-q", "--seed", said.substr(at + 7, said.find(' ', at + 7) - at - 7), input("speech.wav")});
    EXPECT_TRUE(file_bytes(dir.path("drawn/speech.wav")) == file_bytes(dir.path("again/speech.wav")));
}

// --no-clobber with a folder: inputs whose outputs are there are skipped and
// counted, the others coded; an interrupted run goes on that way.
TEST_F(BrenvoTest, NoClobberSkipsOutputsThatExist) {
    TempDir dir;
    const std::vector<std::string> args = {"encode", "-n", "-d", dir.dir(), input("speech.raw"), input("speech16.wav")};
    const std::vector<unsigned char> older(30, 1);
    write_file(dir.path("speech.frames"), older);
    const ToolRun first = brenvo(args);
    EXPECT_EQ(first.exit_code, 0);
    EXPECT_NE(first.err.find("brenvo: " + dir.path("speech.frames") + ": exists, not replaced (--no-clobber)\n"),
              std::string::npos)
        << first.err;
    EXPECT_NE(first.err.find("brenvo: 1 of 2 files coded into " + dir.dir() + ", 1 skipped (their outputs exist)\n"),
              std::string::npos)
        << first.err;
    EXPECT_TRUE(file_bytes(dir.path("speech.frames")) == older);
    EXPECT_EQ(file_bytes(dir.path("speech16.frames")).size(), 3000u);

    const ToolRun again = brenvo(args);
    EXPECT_EQ(again.exit_code, 0);
    EXPECT_NE(again.err.find("0 of 2 files coded into " + dir.dir() + ", 2 skipped"), std::string::npos) << again.err;
}

// A read-only output is never replaced, by any tool (renaming over it would
// bypass its permissions): named or through a link, alone or among many.
TEST_F(BrenvoTest, ReadOnlyOutputsAreNeverReplaced) {
    TempDir dir;
    const std::vector<unsigned char> older(30, 1);
    write_file(dir.path("out.frames"), older);
    ASSERT_EQ(chmod(dir.path("out.frames").c_str(), 0444), 0);
    ASSERT_EQ(symlink("out.frames", dir.path("link").c_str()), 0);
    write_file(dir.path("out.raw"), file_bytes(input("speech.raw")));
    const std::string why = ": Read-only file, not replaced\n";
    const struct {
        ToolRun run;
        std::string message;
    } runs[] = {
        {brenvo({"encode", input("speech.raw"), dir.path("out.frames")}), "brenvo: " + dir.path("out.frames") + why},
        {brenvo({"encode", input("speech.raw"), "-o", dir.path("link")}), "brenvo: " + dir.path("link") + why},
        {brenvo({"encode", "-d", dir.dir(), input("speech16.wav"), dir.path("out.raw")}),
         "brenvo: " + dir.path("out.frames") + why},
        {run_tool(BRENVO_ENCODER_TOOL, {input("speech.raw"), dir.path("out.frames")}),
         "\nError opening output file " + dir.path("out.frames") + "!\nRead-only file, not replaced\n"},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.message);
        EXPECT_EQ(r.run.exit_code, 1);
        EXPECT_NE((r.run.err + r.run.out).find(r.message), std::string::npos) << r.run.err << r.run.out;
        EXPECT_TRUE(file_bytes(dir.path("out.frames")) == older);
    }
    EXPECT_EQ(directory_entries(dir.dir()), (std::set<std::string>{"link", "out.frames", "out.raw", "speech16.frames"}));
}
