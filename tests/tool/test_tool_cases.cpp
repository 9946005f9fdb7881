// Both command-line tools on good and bad input, one table: the exact console
// output, exit status 0 only for a real success, and what is left on disk
// (never an output that looks complete after a failure). Nothing here relies
// on permission denials, so the table holds when run as root.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "G729ADecoder.h"
#include "brenvo.h"
#include "handle_coding.h"
#include "run_tool.h"
#include "speech_corpus.h"

using namespace tool_test;

namespace {

using Bytes = std::vector<unsigned char>;

enum class Tool { Encoder, Decoder };

// What the output path holds after the run.
enum class Out {
    Absent,     // no such path
    Coded,      // the whole frames of the input, coded as the library codes them
    Kept,       // the file that was there before, untouched
    Directory,  // still the directory it was
    Device,     // a device, left in place
    Stdout,     // the coded frames arrived on standard output, the console text on standard error
};

// How the tool is started.
enum class Start {
    Plain,
    ClosedStdinStdout,  // descriptors 0 and 1 closed, as some job runners start programs
    Interrupted,        // SIGINT once it is busy on an input that never ends
    OutOfMemory,        // no memory for the codec object
};

// Paths in args and message: $in (the prepared input), $out, $dir (the test's
// own directory) are replaced; /dev/... and /proc/... are used as they stand.
struct Case {
    Tool tool;
    const char* what;
    std::vector<std::string> args;
    long input_bytes;      // size of $in, -1 for none
    bool output_before;    // $out exists (with other content) before the run
    long file_size_limit;  // -1 for none
    int exit_code;         // -1: ended by SIGINT
    int progress;          // progress lines expected; -1: one or more
    bool time_line;
    std::string message;   // printed after the progress lines (and time line)
    Out out;
    Start start = Start::Plain;
};

const std::string kSeconds = "<time line>";

const Case kCases[] = {
    // Wrong usage: the usage line only, no file touched.
    {Tool::Encoder, "no arguments", {}, -1, false, -1, 1, 0, false, "usage", Out::Absent},
    {Tool::Decoder, "no arguments", {}, -1, false, -1, 1, 0, false, "usage", Out::Absent},
    {Tool::Encoder, "one argument", {"$out"}, -1, false, -1, 1, 0, false, "usage", Out::Absent},
    {Tool::Decoder, "one argument", {"$out"}, -1, false, -1, 1, 0, false, "usage", Out::Absent},
    {Tool::Encoder, "three arguments", {"$in", "$out", "$dir/third"}, 1600, true, -1, 1, 0, false, "usage", Out::Kept},
    {Tool::Decoder, "three arguments", {"$in", "$out", "$dir/third"}, 100, true, -1, 1, 0, false, "usage", Out::Kept},

    // Inputs that cannot be read: reported, with the reason, before the
    // output is touched.
    {Tool::Encoder, "missing input", {"$dir/missing", "$out"}, -1, true, -1, 1, 0, false,
     "\nError opening input file $dir/missing!\nNo such file or directory\n", Out::Kept},
    {Tool::Decoder, "missing input", {"$dir/missing", "$out"}, -1, true, -1, 1, 0, false,
     "\nError opening input file $dir/missing!\nNo such file or directory\n", Out::Kept},
    {Tool::Encoder, "input is a directory", {"$dir", "$out"}, -1, true, -1, 1, 0, false,
     "\nError opening input file $dir!\nIs a directory\n", Out::Kept},
    {Tool::Decoder, "input is a directory", {"$dir", "$out"}, -1, true, -1, 1, 0, false,
     "\nError opening input file $dir!\nIs a directory\n", Out::Kept},
    {Tool::Encoder, "input fails to read", {"/proc/self/mem", "$out"}, -1, true, -1, 1, 0, false,
     "\nError reading input file /proc/self/mem!\nInput/output error\n", Out::Kept},
    {Tool::Decoder, "input fails to read", {"/proc/self/mem", "$out"}, -1, true, -1, 1, 0, false,
     "\nError reading input file /proc/self/mem!\nInput/output error\n", Out::Kept},

    // Outputs that cannot be opened, or must not be: the input itself.
    {Tool::Encoder, "output is the input", {"$in", "$in"}, 1600, false, -1, 1, 0, false,
     "\nOutput file $in is the input file!\n", Out::Absent},
    {Tool::Decoder, "output is the input", {"$in", "$dir/./in"}, 100, false, -1, 1, 0, false,
     "\nOutput file $dir/./in is the input file!\n", Out::Absent},
    {Tool::Encoder, "output in a missing folder", {"$in", "$dir/nowhere/out"}, 1600, false, -1, 1, 0, false,
     "\nError opening output file $dir/nowhere/out!\nNo such file or directory\n", Out::Absent},
    {Tool::Decoder, "output in a missing folder", {"$in", "$dir/nowhere/out"}, 100, false, -1, 1, 0, false,
     "\nError opening output file $dir/nowhere/out!\nNo such file or directory\n", Out::Absent},
    {Tool::Encoder, "output is a directory", {"$in", "$dir"}, 1600, false, -1, 1, 0, false,
     "\nError opening output file $dir!\nIs a directory\n", Out::Directory},
    {Tool::Decoder, "output is a directory", {"$in", "$dir"}, 100, false, -1, 1, 0, false,
     "\nError opening output file $dir!\nIs a directory\n", Out::Directory},

    // Writes that fail: on a full device (seen when the frames are flushed),
    // and on a regular file part-way through or only at the final flush. An
    // older output survives.
    {Tool::Encoder, "output is /dev/full", {"$in", "/dev/full"}, 480, false, -1, 1, 3, false,
     "\nError writing output file /dev/full!\nNo space left on device\n", Out::Device},
    {Tool::Decoder, "output is /dev/full", {"$in", "/dev/full"}, 30, false, -1, 1, 3, false,
     "\nError writing output file /dev/full!\nNo space left on device\n", Out::Device},
    {Tool::Encoder, "disk full part-way", {"$in", "$out"}, 160 * 1000, true, 4000, 1, -1, false,
     "\nError writing output file $out!\nFile too large\n", Out::Kept},
    {Tool::Decoder, "disk full part-way", {"$in", "$out"}, 10 * 100, true, 4000, 1, -1, false,
     "\nError writing output file $out!\nFile too large\n", Out::Kept},
    {Tool::Encoder, "disk full at the last flush", {"$in", "$out"}, 160 * 10, false, 50, 1, 10, false,
     "\nError writing output file $out!\nFile too large\n", Out::Absent},
    {Tool::Decoder, "disk full at the last flush", {"$in", "$out"}, 10 * 10, false, 1000, 1, 10, false,
     "\nError writing output file $out!\nFile too large\n", Out::Absent},

    // Input lengths. The encoder ignores a trailing partial frame (it is
    // where a recording ends); for the decoder it is a damaged stream, refused
    // before the output is opened. An input without a whole frame has
    // nothing to code: refused, the older output kept.
    {Tool::Encoder, "empty input", {"$in", "$out"}, 0, true, -1, 1, 0, false,
     "\nInput file $in holds no whole frame: 0 bytes!\n", Out::Kept},
    {Tool::Decoder, "empty input", {"$in", "$out"}, 0, true, -1, 1, 0, false,
     "\nInput file $in holds no whole frame: 0 bytes!\n", Out::Kept},
    {Tool::Encoder, "empty pipe", {"/dev/stdin", "$out"}, -1, true, -1, 1, 0, false,
     "\nInput file /dev/stdin holds no whole frame: 0 bytes!\n", Out::Kept},
    {Tool::Decoder, "empty pipe", {"/dev/stdin", "$out"}, -1, true, -1, 1, 0, false,
     "\nInput file /dev/stdin holds no whole frame: 0 bytes!\n", Out::Kept},
    {Tool::Encoder, "odd-length input", {"$in", "$out"}, 161, false, -1, 0, 1, true, "", Out::Coded},
    {Tool::Decoder, "odd-length input", {"$in", "$out"}, 21, false, -1, 1, 0, false,
     "\nInput file $in ends with a partial frame: 1 of 10 bytes!\n", Out::Absent},
    {Tool::Encoder, "partial frame only", {"$in", "$out"}, 159, true, -1, 1, 0, false,
     "\nInput file $in holds no whole frame: 159 bytes!\n", Out::Kept},
    {Tool::Decoder, "partial frame only", {"$in", "$out"}, 9, false, -1, 1, 0, false,
     "\nInput file $in ends with a partial frame: 9 of 10 bytes!\n", Out::Absent},
    {Tool::Encoder, "trailing partial frame", {"$in", "$out"}, 160 * 5 + 100, true, -1, 0, 5, true, "", Out::Coded},
    {Tool::Decoder, "trailing partial frame", {"$in", "$out"}, 10 * 3 + 5, true, -1, 1, 0, false,
     "\nInput file $in ends with a partial frame: 5 of 10 bytes!\n", Out::Kept},

    // Success, replacing an older output.
    {Tool::Encoder, "whole frames", {"$in", "$out"}, 160 * 7, true, -1, 0, 7, true, "", Out::Coded},
    {Tool::Decoder, "whole frames", {"$in", "$out"}, 10 * 7, true, -1, 0, 7, true, "", Out::Coded},

    // Started with standard input and output closed: the output file must not
    // become descriptor 1 and take in the console text (more of it than a
    // stdio buffer holds).
    {Tool::Encoder, "stdin and stdout closed", {"$in", "$out"}, 160 * 1000, false, -1, 0, 0, false, "", Out::Coded,
     Start::ClosedStdinStdout},
    {Tool::Decoder, "stdin and stdout closed", {"$in", "$out"}, 10 * 1000, false, -1, 0, 0, false, "", Out::Coded,
     Start::ClosedStdinStdout},
    // ... and the closed descriptors are nobody's input or output (the
    // message goes to standard error, as for any output on standard output).
    {Tool::Encoder, "stdout closed, output /dev/stdout", {"$in", "/dev/stdout"}, 1600, false, -1, 1, 0, false,
     "\nError opening output file /dev/stdout!\nClosed when the program started\n", Out::Absent,
     Start::ClosedStdinStdout},
    {Tool::Decoder, "stdout closed, output /dev/stdout", {"$in", "/dev/stdout"}, 100, false, -1, 1, 0, false,
     "\nError opening output file /dev/stdout!\nClosed when the program started\n", Out::Absent,
     Start::ClosedStdinStdout},
    {Tool::Encoder, "stdin closed, input /dev/stdin", {"/dev/stdin", "$out"}, -1, true, -1, 1, 0, false, "",
     Out::Kept, Start::ClosedStdinStdout},
    {Tool::Decoder, "stdin closed, input /dev/stdin", {"/dev/stdin", "$out"}, -1, true, -1, 1, 0, false, "",
     Out::Kept, Start::ClosedStdinStdout},

    // The data on standard output stays clean: the console text moves to
    // standard error.
    {Tool::Encoder, "output is /dev/stdout", {"$in", "/dev/stdout"}, 160 * 7, false, -1, 0, 7, true, "", Out::Stdout},
    {Tool::Decoder, "output is /dev/stdout", {"$in", "/dev/stdout"}, 10 * 7, false, -1, 0, 7, true, "", Out::Stdout},

    // Interrupted while busy: the older output survives, nothing half-written remains.
    {Tool::Encoder, "SIGINT on an endless input", {"/dev/stdin", "$out"}, -1, true, -1, -1, -1, false, "",
     Out::Kept, Start::Interrupted},
    {Tool::Decoder, "SIGINT on an endless input", {"/dev/stdin", "$out"}, -1, true, -1, -1, -1, false, "",
     Out::Kept, Start::Interrupted},

    // No memory for the codec object: found before the output is opened.
    {Tool::Encoder, "out of memory", {"$in", "$out"}, 1600, true, -1, 1, 0, false,
     "\nOut of memory: cannot create the encoder!\n", Out::Kept, Start::OutOfMemory},
    {Tool::Decoder, "out of memory", {"$in", "$out"}, 100, true, -1, 1, 0, false,
     "\nOut of memory: cannot create the decoder!\n", Out::Kept, Start::OutOfMemory},
};

const Bytes kOlderOutput(1234, 0x55);

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
    return s;
}

// Encoder input: a fixed byte pattern. Decoder input: random frames, the
// third of them lost (ten zero bytes).
Bytes make_input(Tool tool, size_t n) {
    Bytes b(n);
    if (tool == Tool::Encoder) {
        for (size_t i = 0; i < n; i++) b[i] = static_cast<unsigned char>(i * 37);
    } else {
        std::mt19937 rng(77);
        for (unsigned char& x : b) x = static_cast<unsigned char>(rng() >> 24 | 1);
        for (size_t i = 20; i < 30 && i < n; i++) b[i] = 0;
    }
    return b;
}

// What the library makes of the whole frames of input, as the tool writes it.
Bytes library_output(Tool tool, const Bytes& input) {
    Bytes out;
    if (tool == Tool::Encoder) {
        std::vector<short> pcm(input.size() / 2);
        if (!pcm.empty()) std::memcpy(pcm.data(), input.data(), pcm.size() * sizeof(short));
        out = brenvo_test::encode_with_new_handle(pcm);
    } else {
        brenvo::G729ADecoder d;
        std::vector<short> pcm(input.size() / 10 * 80);
        unsigned int n;
        d.Decode(input.data(), pcm.data(), static_cast<int>(input.size()), n);
        const unsigned char* p = reinterpret_cast<const unsigned char*>(pcm.data());
        out.assign(p, p + pcm.size() * sizeof(short));
    }
    return out;
}

// Checks out = expected_head + progress lines + [time line] + tail.
std::string console_problem(const std::string& out, const std::string& head, const char* progress_word,
                            int progress, bool time_line, const std::string& tail) {
    if (out.compare(0, head.size(), head) != 0) return "does not start with the expected banner/head";
    size_t pos = head.size();
    int lines = 0;
    for (;;) {
        const std::string line = std::string(progress_word) + " frame " + std::to_string(lines + 1) + "\r";
        if (out.compare(pos, line.size(), line) != 0) break;
        pos += line.size();
        lines++;
    }
    if (progress >= 0 ? lines != progress : lines == 0)
        return std::to_string(lines) + " progress lines, expected " +
               (progress >= 0 ? std::to_string(progress) : std::string("some"));
    if (time_line) {
        // "\n%2.1f seconds\n": the number has at least three characters, so no padding.
        size_t p = pos + 1;
        if (out.compare(pos, 1, "\n") != 0) return "no time line";
        while (p < out.size() && std::isdigit(static_cast<unsigned char>(out[p]))) p++;
        if (p == pos + 1 || out.compare(p, 1, ".") != 0 || p + 1 >= out.size() ||
            !std::isdigit(static_cast<unsigned char>(out[p + 1])) || out.compare(p + 2, 9, " seconds\n") != 0)
            return "malformed time line";
        pos = p + 2 + 9;
    }
    if (out.compare(pos, std::string::npos, tail) != 0) return "ends differently";
    return "";
}

bool is_directory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

TEST(ToolCases, EveryCaseOfBothTools) {
    for (const Case& c : kCases) {
        const bool enc = c.tool == Tool::Encoder;
        const std::string program = enc ? BRENVO_ENCODER_TOOL : BRENVO_DECODER_TOOL;
        SCOPED_TRACE(std::string(enc ? "encoder: " : "decoder: ") + c.what);

        bool system_path_missing = false;
        for (const std::string& a : c.args)
            if (a[0] == '/' && !file_exists(a)) system_path_missing = true;
        if (system_path_missing) continue;  // no /dev/full or /proc here
        if (c.start == Start::OutOfMemory && !tools_run_natively()) continue;

        TempDir dir;
        const std::string root = dir.path("");
        const std::string dir_path = root.substr(0, root.size() - 1);
        auto expand = [&](const std::string& s) {
            return replace_all(replace_all(replace_all(s, "$in", dir.path("in")), "$out", dir.path("out")),
                               "$dir", dir_path);
        };
        Bytes input;
        if (c.input_bytes >= 0) {
            input = make_input(c.tool, static_cast<size_t>(c.input_bytes));
            write_file(dir.path("in"), input);
        }
        if (c.output_before) write_file(dir.path("out"), kOlderOutput);

        std::vector<std::string> args;
        for (const std::string& a : c.args) args.push_back(expand(a));
        RunOptions options = c.start == Start::OutOfMemory ? out_of_memory(enc ? "encoder" : "decoder") : RunOptions();
        options.file_size_limit = c.file_size_limit;
        options.split = c.out == Out::Stdout;
        options.close_stdin_stdout = c.start == Start::ClosedStdinStdout;
        if (c.start == Start::Interrupted) {
            options.endless_input = true;
            options.signal = SIGINT;
            options.interrupt_after = enc ? "Encode frame 2000\r" : "Decode frame 2000\r";
        }
        const ToolRun run = run_tool(program, args, options);

        if (c.exit_code >= 0) {
            EXPECT_EQ(run.exit_code, c.exit_code);
        } else {
            EXPECT_EQ(run.signal, SIGINT);
        }
        const std::string banner = std::string("\n**************         Brenvo CS-ACELP 8 kbit/s        **************\n") +
                                   "\n-------------      G729A " + (enc ? "Encoder" : "Decoder") +
                                   "      ------------\n";
        const std::string tail =
            c.message == "usage" ? "Usage: " + program + " infile outfile\n" : expand(c.message);
        const std::string& console = c.out == Out::Stdout ? run.err : run.out;
        if (c.start == Start::ClosedStdinStdout && c.message.empty()) {
            EXPECT_EQ(console, "") << "the console text went somewhere it could be read";
        } else if (c.start != Start::Interrupted) {
            const std::string problem =
                console_problem(console, banner, enc ? "Encode" : "Decode", c.progress, c.time_line, tail);
            EXPECT_EQ(problem, "") << "printed: \"" << console << "\"";
        }

        // On disk: the input, and the output only where expected; nothing else.
        std::set<std::string> expected_entries;
        if (c.input_bytes >= 0) expected_entries.insert("in");
        if (c.out == Out::Coded || c.out == Out::Kept) expected_entries.insert("out");
        EXPECT_EQ(directory_entries(dir_path), expected_entries);
        Bytes in_after;
        if (c.input_bytes >= 0) {
            EXPECT_TRUE(brenvo_test::read_file(dir.path("in"), in_after));
            EXPECT_TRUE(in_after == input) << "the input changed";
        }
        Bytes out;
        switch (c.out) {
            case Out::Coded:
                EXPECT_TRUE(brenvo_test::read_file(dir.path("out"), out));
                EXPECT_TRUE(out == library_output(c.tool, input)) << out.size() << " bytes written";
                break;
            case Out::Kept:
                EXPECT_TRUE(brenvo_test::read_file(dir.path("out"), out));
                EXPECT_TRUE(out == kOlderOutput);
                break;
            case Out::Directory:
                EXPECT_TRUE(is_directory(dir_path));
                break;
            case Out::Device:
                EXPECT_TRUE(file_exists(args[1]));
                break;
            case Out::Stdout:
                EXPECT_TRUE(Bytes(run.out.begin(), run.out.end()) == library_output(c.tool, input))
                    << run.out.size() << " bytes on standard output";
                break;
            case Out::Absent:
                break;
        }
    }
}

// Alone on the command line, --help and --version answer without the banner
// and exit with 0 (help2man makes the manual pages from them).
TEST(ToolCases, HelpAndVersion) {
    for (const std::string program : {BRENVO_ENCODER_TOOL, BRENVO_DECODER_TOOL}) {
        const std::string name = program.substr(program.rfind('/') + 1);
        const ToolRun help = run_tool(program, {"--help"});
        EXPECT_EQ(help.exit_code, 0);
        EXPECT_EQ(help.out.rfind("Usage: " + name + " infile outfile\n", 0), 0u) << help.out;
        const ToolRun version = run_tool(program, {"-V"});
        EXPECT_EQ(version.exit_code, 0);
        EXPECT_EQ(version.out, name + " " + Brenvo_version() + "\n");
    }
}

// An input cut while it is read (cut once the first console text arrives on
// a pipe that is not read meanwhile, so the tool is far from its end): not
// the whole input, so a failure with both lengths, and the older output kept.
TEST(ToolCases, InputCutWhileItIsRead) {
    TempDir dir;
    const Bytes input = make_input(Tool::Encoder, 160 * 12500);
    write_file(dir.path("in"), input);
    write_file(dir.path("out"), kOlderOutput);
    RunOptions o;
    o.truncate_on_output = dir.path("in");
    const ToolRun run = run_tool(BRENVO_ENCODER_TOOL, {dir.path("in"), dir.path("out")}, o);
    EXPECT_EQ(run.exit_code, 1);
    const std::string said = "\nInput file " + dir.path("in") + " was cut short while it was read: ";
    const std::size_t at = run.out.find(said);
    ASSERT_NE(at, std::string::npos) << run.out.substr(run.out.size() > 300 ? run.out.size() - 300 : 0);
    EXPECT_NE(run.out.find(" of 2000000 bytes!\n", at), std::string::npos);
    Bytes out;
    EXPECT_TRUE(brenvo_test::read_file(dir.path("out"), out));
    EXPECT_TRUE(out == kOlderOutput);
    EXPECT_EQ(directory_entries(dir.dir()), (std::set<std::string>{"in", "out"}));
}

// A replaced output reaches the disk before its name does: the temporary's
// data is synced before the rename, and the folder after it, so a power cut
// leaves the old output or the whole new one. Watched with strace.
TEST(ToolCases, OutputReachesTheDiskBeforeItsName) {
    if (!tools_run_natively()) GTEST_SKIP() << "the tools run under an emulator: strace would trace that";
    if (!file_exists("/usr/bin/strace")) GTEST_SKIP() << "needs strace (Debian package strace)";
    TempDir dir;
    write_file(dir.path("in"), make_input(Tool::Encoder, 1600));
    write_file(dir.path("out"), kOlderOutput);
    // The leak checker of a sanitizer build cannot run under ptrace.
    RunOptions o;
    add_asan_option(o, "detect_leaks=0");
    const ToolRun run = run_tool("/usr/bin/strace", {"-o", dir.path("trace"), "-e", "trace=openat,fsync,rename",
                                                      BRENVO_ENCODER_TOOL, dir.path("in"), dir.path("out")}, o);
    if (run.exit_code != 0 && run.out.find("ptrace") != std::string::npos) GTEST_SKIP() << "strace cannot trace here";
    ASSERT_EQ(run.exit_code, 0) << run.out;
    Bytes trace_bytes;
    ASSERT_TRUE(brenvo_test::read_file(dir.path("trace"), trace_bytes));
    const std::string trace(trace_bytes.begin(), trace_bytes.end());
    // openat(AT_FDCWD, ".../.brenvo-XXXXXXXXXX.tmp", O_WRONLY|...) = 4
    const std::size_t temp = trace.find(dir.dir() + "/.brenvo-");
    ASSERT_NE(temp, std::string::npos) << trace;
    const std::string fd = trace.substr(trace.find(" = ", temp) + 3, trace.find('\n', temp) - trace.find(" = ", temp) - 3);
    const std::size_t data_synced = trace.find("fsync(" + fd + ")", temp);
    const std::size_t renamed = trace.find("rename(\"" + dir.dir() + "/.brenvo-", temp);
    const std::size_t folder_opened = trace.find("openat(AT_FDCWD, \"" + dir.dir() + "/\", O_RDONLY", temp);
    ASSERT_NE(folder_opened, std::string::npos) << trace;
    const std::string folder_fd = trace.substr(trace.find(" = ", folder_opened) + 3,
                                               trace.find('\n', folder_opened) - trace.find(" = ", folder_opened) - 3);
    const std::size_t folder_synced = trace.find("fsync(" + folder_fd + ")", folder_opened);
    EXPECT_LT(data_synced, renamed) << trace;
    EXPECT_LT(renamed, folder_opened) << trace;
    EXPECT_NE(folder_synced, std::string::npos) << trace;
}
