#include "frame_tool.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

namespace brenvo_tool {

namespace {

const char* const kTitle = "Brenvo CS-ACELP 8 kbit/s";

// File type bits of an open stream; 0 when they cannot be read.
mode_t mode_of(std::FILE* f) {
    struct stat st;
    return fstat(fileno(f), &st) == 0 ? st.st_mode : 0;
}

// True when path names the same regular file as the open stream (also through
// a link): opening it for writing would empty the input before it is read.
bool is_same_file(std::FILE* f, const char* path) {
    struct stat open_st, path_st;
    return fstat(fileno(f), &open_st) == 0 && S_ISREG(open_st.st_mode) &&
           stat(path, &path_st) == 0 && open_st.st_dev == path_st.st_dev &&
           open_st.st_ino == path_st.st_ino;
}

}  // namespace

int run_frame_tool(int argc, char* argv[], const FrameTool& tool) {
    std::printf("\n**************         %s        **************", kTitle);
    std::putchar('\n');
    std::printf("\n-------------      G729A %s      ------------", tool.name);
    std::putchar('\n');

    if (argc != 3) {
        std::printf("Usage: %s infile outfile\n", argc > 0 ? argv[0] : "brenvo");
        return 1;
    }
    const char* const in_path = argv[1];
    const char* const out_path = argv[2];

    // A directory opens for reading but cannot be read: refuse it before the
    // output is created or truncated.
    std::FILE* in = std::fopen(in_path, "rb");
    if (in != nullptr && S_ISDIR(mode_of(in))) {
        std::fclose(in);
        in = nullptr;
    }
    if (in == nullptr) {
        std::printf("\nError opening input file %s!", in_path);
        return 1;
    }
    if (is_same_file(in, out_path)) {
        std::printf("\nOutput file %s is the input file!", out_path);
        std::fclose(in);
        return 1;
    }
    std::FILE* out = std::fopen(out_path, "wb");
    if (out == nullptr) {
        std::printf("\nError opening output file %s!", out_path);
        std::fclose(in);
        return 1;
    }
    const bool out_removable = S_ISREG(mode_of(out));

    const unsigned long handle = tool.init();
    const std::clock_t start = std::clock();

    std::vector<unsigned char> in_frame(tool.in_bytes), out_frame(tool.out_bytes);
    int frame_count = 0;
    bool failed = false;
    for (;;) {
        const std::size_t got = std::fread(in_frame.data(), 1, tool.in_bytes, in);
        if (got != tool.in_bytes) {
            if (std::ferror(in)) {
                std::printf("\nError reading input file %s!\n", in_path);
                failed = true;
            } else if (got != 0 && tool.partial_frame_fails) {
                std::printf("\nInput file %s ends with a partial frame: %d of %d bytes!\n", in_path,
                            static_cast<int>(got), static_cast<int>(tool.in_bytes));
                failed = true;
            }
            break;
        }
        frame_count++;
        std::printf(tool.progress, frame_count);
        tool.code(handle, in_frame.data(), out_frame.data());
        if (std::fwrite(out_frame.data(), 1, tool.out_bytes, out) != tool.out_bytes) {
            std::printf("\nError writing output file %s!\n", out_path);
            failed = true;
            break;
        }
    }
    // Buffered frames reach the file here, so a full disk may only show now.
    if (!failed && std::fflush(out) != 0) {
        std::printf("\nError writing output file %s!\n", out_path);
        failed = true;
    }
    tool.release(handle);

    const std::clock_t end = std::clock();
    if (!failed) {
        const int32_t ticks = static_cast<int32_t>(end - start);
        std::printf("\n%2.1f seconds\n", ticks / static_cast<double>(CLOCKS_PER_SEC));
    }

    if (std::fclose(out) != 0 && !failed) {
        std::printf("\nError writing output file %s!\n", out_path);
        failed = true;
    }
    std::fclose(in);

    if (failed && out_removable) std::remove(out_path);
    return failed ? 1 : 0;
}

}  // namespace brenvo_tool
