// Codes recordings through the public handle functions only, for counting
// instructions under callgrind (scripts/count_instructions.sh): one stream
// per file, whole frames, nothing else in the process worth counting.
//
// Usage: brenvo_handle_driver encode OUT_DIR FILE.raw...   writes OUT_DIR/NAME.bit
//        brenvo_handle_driver decode FILE.bit...
// Prints "frames N" (frames coded) and "kernel level NAME" on standard output.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "brenvo.h"
#include "dsp.h"
#include "speech_corpus.h"

namespace {

std::string base_name(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Written under a temporary name and renamed, so a failed run leaves no
// stream that looks complete.
bool write_whole(const std::string& path, const std::vector<unsigned char>& bytes) {
    const std::string tmp = path + ".part";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

bool encode_file(const std::string& path, const std::string& out_dir, long& frames) {
    std::vector<unsigned char> bytes;
    if (!brenvo_test::read_file(path, bytes)) return false;
    const size_t n = bytes.size() / (2 * BRENVO_FRAME_SAMPLES);
    std::vector<short> pcm(n * BRENVO_FRAME_SAMPLES);
    std::memcpy(pcm.data(), bytes.data(), pcm.size() * sizeof(short));  // host byte order
    std::vector<unsigned char> bits(n * BRENVO_FRAME_BYTES);
    const unsigned long enc = Brenvo_init_encoder();
    if (enc == 0) return false;  // out of memory
    bool coded = true;
    for (size_t f = 0; f < n && coded; f++)
        coded = Brenvo_encoder(enc, &pcm[f * BRENVO_FRAME_SAMPLES], &bits[f * BRENVO_FRAME_BYTES]) == 1;
    Brenvo_release_encoder(enc);
    if (!coded) return false;
    frames += static_cast<long>(n);
    return write_whole(out_dir + "/" + base_name(path) + ".bit", bits);
}

bool decode_file(const std::string& path, long& frames) {
    std::vector<unsigned char> bits;
    if (!brenvo_test::read_file(path, bits)) return false;
    const size_t n = bits.size() / BRENVO_FRAME_BYTES;
    short pcm[BRENVO_FRAME_SAMPLES];
    const unsigned long dec = Brenvo_init_decoder();
    if (dec == 0) return false;  // out of memory
    bool coded = true;
    for (size_t f = 0; f < n && coded; f++) coded = Brenvo_decoder(dec, &bits[f * BRENVO_FRAME_BYTES], pcm) == 1;
    Brenvo_release_decoder(dec);
    if (!coded) return false;
    frames += static_cast<long>(n);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool encode = argc >= 4 && std::strcmp(argv[1], "encode") == 0;
    const bool decode = argc >= 3 && std::strcmp(argv[1], "decode") == 0;
    if (!encode && !decode) {
        std::fprintf(stderr,
                     "usage: %s encode OUT_DIR FILE.raw...\n"
                     "       %s decode FILE.bit...\n",
                     argv[0], argv[0]);
        return 2;
    }
    long frames = 0;
    for (int i = encode ? 3 : 2; i < argc; i++) {
        const bool ok = encode ? encode_file(argv[i], argv[2], frames) : decode_file(argv[i], frames);
        if (!ok) {
            std::fprintf(stderr, "%s: cannot code %s\n", argv[0], argv[i]);
            return 1;
        }
    }
    std::printf("frames %ld\nkernel level %s\n", frames, brenvo::kernel_level_name(brenvo::kernel_level()));
    return 0;
}
