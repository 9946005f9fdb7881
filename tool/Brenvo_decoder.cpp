// Decoder tool: 10-byte compressed frames in, raw 16-bit PCM at 8 kHz (host
// byte order, no header) out, through the handle functions only. A frame of
// ten zero bytes stands for a lost frame and is concealed.
//
// Exit status 0 on success. Wrong usage, a file that cannot be opened, a read
// error on the input or a failed write or close of the output exit with 1;
// after a read or write failure the output is removed (when it is a regular
// file), so a cut-short output is never left behind looking complete.
// An input that ends in a partial frame (1 to 9 bytes) also exits with 1:
// every whole frame is decoded and kept, the partial one is reported and not
// decoded.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "brenvo.h"

namespace {

const char* const kTitle = "Brenvo CS-ACELP 8 kbit/s";

bool is_regular_file(std::FILE* f) {
    struct stat st;
    return fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

int main(int argc, char* argv[]) {
    std::printf("\n**************         %s        **************", kTitle);
    std::putchar('\n');
    std::printf("\n-------------      G729A Decoder      ------------");
    std::putchar('\n');

    if (argc != 3) {
        std::printf("Usage: %s infile outfile\n", argc > 0 ? argv[0] : "brenvo_decoder");
        return 1;
    }
    const char* const in_path = argv[1];
    const char* const out_path = argv[2];

    std::FILE* in = std::fopen(in_path, "rb");
    if (in == nullptr) {
        std::printf("\nError opening input file %s!", in_path);
        return 1;
    }
    std::FILE* out = std::fopen(out_path, "wb");
    if (out == nullptr) {
        std::printf("\nError opening output file %s!", out_path);
        std::fclose(in);
        return 1;
    }
    const bool out_removable = is_regular_file(out);

    const unsigned long handle = Brenvo_init_decoder();
    const std::clock_t start = std::clock();

    unsigned char frame[BRENVO_FRAME_BYTES];
    short samples[BRENVO_FRAME_SAMPLES];
    int frame_count = 0;
    std::size_t partial = 0;  // bytes of a trailing partial frame
    bool failed = false;
    for (;;) {
        const std::size_t got = std::fread(frame, 1, BRENVO_FRAME_BYTES, in);
        if (got != BRENVO_FRAME_BYTES) {
            if (std::ferror(in)) {
                std::printf("\nError reading input file %s!\n", in_path);
                failed = true;
            } else {
                partial = got;
            }
            break;
        }
        frame_count++;
        std::printf("Decode frame %d\r", frame_count);
        Brenvo_decoder(handle, frame, samples);
        if (std::fwrite(samples, sizeof(short), BRENVO_FRAME_SAMPLES, out) != BRENVO_FRAME_SAMPLES) {
            std::printf("\nError writing output file %s!\n", out_path);
            failed = true;
            break;
        }
    }
    Brenvo_release_decoder(handle);

    const std::clock_t end = std::clock();
    if (!failed) {
        const int32_t ticks = static_cast<int32_t>(end - start);
        std::printf("\n%2.1f seconds\n", ticks / static_cast<double>(CLOCKS_PER_SEC));
    }

    // Buffered samples reach the file here, so a full disk may only show now.
    if (std::fclose(out) != 0 && !failed) {
        std::printf("\nError writing output file %s!\n", out_path);
        failed = true;
    }
    std::fclose(in);

    if (failed) {
        if (out_removable) std::remove(out_path);
        return 1;
    }
    if (partial != 0) {
        std::printf("Input %s ends with a partial frame of %d bytes: not decoded.\n", in_path,
                    static_cast<int>(partial));
        return 1;
    }
    return 0;
}
