#include "frame_tool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "brenvo.h"
#include "file_identity.h"
#include "output_file.h"
#include "standard_descriptors.h"
#include "temporary_files.h"

namespace brenvo_tool {

namespace {

const char* const kTitle = "Brenvo CS-ACELP 8 kbit/s";

// Prints message (its %s is path) and, on the next line, the system's reason
// for error (none when 0); the whole ends in a newline.
void report(std::FILE* console, const char* message, const char* path, int error) {
    // message serves as the format, so it must hold exactly one %s and no other conversion. error
    // is passed by value, so these writes cannot change the reason printed below.
    std::fprintf(console, message, path);
    const std::size_t n = std::strlen(message);
    if (n == 0 || message[n - 1] != '\n') std::fputc('\n', console);
    if (error != 0) std::fprintf(console, "%s\n", std::strerror(error));
}

// Program name without its folder, for --help and --version.
const char* base_name(const char* program) {
    const char* slash = std::strrchr(program, '/');
    return slash != nullptr ? slash + 1 : program;
}

void print_help(const char* program, const FrameTool& tool) {
    std::printf(
        "Usage: %s infile outfile\n"
        "%s\n"
        "\n"
        "Prints a banner, one progress line per frame and the processor time on\n"
        "standard output, or on standard error when outfile is standard output.\n"
        "A regular outfile is written under a temporary name and renamed into\n"
        "place only when it is complete: after a failure or an interruption an\n"
        "existing outfile is untouched. A read-only outfile is never replaced.\n"
        "\n"
        "  -h, --help     show this help and exit\n"
        "  -V, --version  show the version and exit\n"
        "\n"
        "Exit status: 0 when outfile is complete, 1 otherwise.\n",
        base_name(program), tool.summary);
}

bool is_option(const char* arg, const char* short_form, const char* long_form) {
    return std::strcmp(arg, short_form) == 0 || std::strcmp(arg, long_form) == 0;
}

// The input's file status; false with errno set when it cannot be read.
bool input_status(std::FILE* in, struct stat& st) {
    // The status is taken from the open stream, not from the path, so it describes the very file
    // that will be read.
    if (fstat(fileno(in), &st) != 0) return false;
    // A directory opens for reading but cannot be read.
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    return true;
}

}  // namespace

int run_frame_tool(int argc, char* argv[], const FrameTool& tool) {
    brenvo::fileio::open_closed_standard_descriptors();
    brenvo::fileio::remove_temporaries_on_signals();
    brenvo::fileio::divert_text_when_data_takes_standard_output();
    const char* const program = argc > 0 ? argv[0] : "brenvo";

    if (argc == 2 && is_option(argv[1], "-h", "--help")) {
        print_help(program, tool);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc == 2 && is_option(argv[1], "-V", "--version")) {
        std::printf("%s %s\n", base_name(program), Brenvo_version());
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    // When the frames go to standard output, the console text must not.
    std::FILE* const console =
        argc == 3 && brenvo::fileio::is_same_file_as(STDOUT_FILENO, argv[2]) ? stderr : stdout;
    std::fprintf(console, "\n**************         %s        **************", kTitle);
    std::fputc('\n', console);
    std::fprintf(console, "\n-------------      G729A %s      ------------", tool.name);
    std::fputc('\n', console);

    if (argc != 3) {
        std::fprintf(console, "Usage: %s infile outfile\n", program);
        return 1;
    }
    const char* const in_path = argv[1];
    const char* const out_path = argv[2];

    std::FILE* in = std::fopen(in_path, "rb");
    struct stat in_st;
    if (in != nullptr && !input_status(in, in_st)) {
        const int error = errno;
        std::fclose(in);
        in = nullptr;
        errno = error;
    }
    if (in == nullptr) {
        report(console, "\nError opening input file %s!", in_path, errno);
        return 1;
    }
    // "/dev/stdin" with descriptor 0 closed at start is no input the user gave.
    if (brenvo::fileio::is_stand_in(in_st)) {
        std::fprintf(console, "\nError opening input file %s!\n%s\n", in_path, brenvo::fileio::kClosedAtStart);
        std::fclose(in);
        return 1;
    }
    // Any spelling of the input as output, "/dev/stdout" redirected to it
    // included, would destroy it or read back what is appended without end.
    if (brenvo::fileio::output_writes_file(out_path, false, in_st)) {
        report(console, "\nOutput file %s is the input file!", out_path, 0);
        std::fclose(in);
        return 1;
    }
    // A damaged or empty input is refused before an existing output is touched.
    const bool regular = S_ISREG(in_st.st_mode);
    const long long size_at_open = regular ? static_cast<long long>(in_st.st_size) : -1;
    const long partial = regular ? static_cast<long>(size_at_open % static_cast<long long>(tool.in_bytes)) : 0;
    if (partial != 0 && tool.partial_frame_fails) {
        std::fprintf(console, "\nInput file %s ends with a partial frame: %ld of %d bytes!\n", in_path,
                     partial, static_cast<int>(tool.in_bytes));
        std::fclose(in);
        return 1;
    }
    // (A size of 0 may also be a file of /proc, which holds more: read to see.)
    if (size_at_open > 0 && size_at_open < static_cast<long long>(tool.in_bytes)) {
        std::fprintf(console, "\nInput file %s holds no whole frame: %lld bytes!\n", in_path, size_at_open);
        std::fclose(in);
        return 1;
    }

    // Made before the output is opened, so running out of memory leaves an
    // existing output as it was.
    const unsigned long handle = tool.init();
    if (handle == 0) {
        std::fprintf(console, "\nOut of memory: cannot create the %s!\n", tool.object);
        std::fclose(in);
        return 1;
    }

    brenvo::fileio::OutputFile output;
    std::FILE* out = output.open(out_path, false) ? output.stream() : nullptr;
    if (out == nullptr) {
        if (output.refusal() != nullptr) {
            std::fprintf(console, "\nError opening output file %s!\n%s\n", out_path, output.refusal());
        } else {
            report(console, "\nError opening output file %s!", out_path, errno);
        }
        tool.release(handle);
        std::fclose(in);
        return 1;
    }

    const std::clock_t start = std::clock();

    std::vector<unsigned char> in_frame(tool.in_bytes), out_frame(tool.out_bytes);
    int frame_count = 0;
    long long bytes_read = 0;
    bool failed = false;
    for (;;) {
        const std::size_t got = std::fread(in_frame.data(), 1, tool.in_bytes, in);
        bytes_read += static_cast<long long>(got);
        if (got != tool.in_bytes) {
            if (std::ferror(in)) {
                report(console, "\nError reading input file %s!\n", in_path, errno);
                failed = true;
            } else if (regular && bytes_read < size_at_open) {
                // Cut while it was read: what is coded is not the whole input.
                std::fprintf(console, "\nInput file %s was cut short while it was read: %lld of %lld bytes!\n",
                             in_path, bytes_read, size_at_open);
                failed = true;
            } else if (got != 0 && tool.partial_frame_fails) {
                std::fprintf(console, "\nInput file %s ends with a partial frame: %d of %d bytes!\n", in_path,
                             static_cast<int>(got), static_cast<int>(tool.in_bytes));
                failed = true;
            } else if (frame_count == 0) {
                std::fprintf(console, "\nInput file %s holds no whole frame: %lld bytes!\n", in_path, bytes_read);
                failed = true;
            }
            break;
        }
        frame_count++;
        std::fprintf(console, tool.progress, frame_count);
        if (!tool.code(handle, in_frame.data(), out_frame.data())) {
            std::fprintf(console, "\nError coding frame %d: the codec refused it!\n", frame_count);
            failed = true;
            break;
        }
        if (std::fwrite(out_frame.data(), 1, tool.out_bytes, out) != tool.out_bytes) {
            report(console, "\nError writing output file %s!\n", out_path, errno);
            failed = true;
            break;
        }
    }
    // Buffered frames reach the file here, so a full disk may only show now.
    if (!failed && std::fflush(out) != 0) {
        report(console, "\nError writing output file %s!\n", out_path, errno);
        failed = true;
    }
    tool.release(handle);

    const std::clock_t end = std::clock();
    if (!failed) {
        const int32_t ticks = static_cast<int32_t>(end - start);
        std::fprintf(console, "\n%2.1f seconds\n", ticks / static_cast<double>(CLOCKS_PER_SEC));
    }
    std::fclose(in);

    if (failed) {
        output.discard();
        return 1;
    }
    // Only a complete output is renamed into place.
    if (!output.commit()) {
        report(console, "\nError writing output file %s!\n", out_path, errno);
        return 1;
    }
    return 0;
}

}  // namespace brenvo_tool
