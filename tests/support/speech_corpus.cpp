/*
 * Finds the recordings by a fixed list of names under one directory and loads them. read_corpus
 * and missing_speech walk that same list, and read_speech turns the raw bytes of read_file into
 * samples. Failures come back as return values, leaving the caller to skip or fail.
 */
#include "speech_corpus.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace brenvo_test {

const std::vector<std::string>& speech_file_names() {
    // The order fixes where each recording lies in read_corpus's output.
    static const std::vector<std::string> names = {
        "big_dog", "cq_ref", "cross", "f2400",   "forig", "g3plx", "hts",        "hts1",  "hts1a",
        "hts2",    "hts2a",  "kristoff", "m2400", "mmt1",  "morig", "ve9qrp", "ve9qrp_10s", "vk5qi"};
    return names;
}

std::string speech_path(const std::string& name) {
    return std::string(BRENVO_SPEECH_DIR) + "/" + name + ".raw";
}

bool read_file(const std::string& path, std::vector<unsigned char>& bytes) {
    bytes.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    // fread returns 0 both at the end and on an error; ferror tells them apart.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool read_speech(const std::string& name, std::vector<short>& samples) {
    std::vector<unsigned char> bytes;
    if (!read_file(speech_path(name), bytes)) return false;
    samples.resize(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); i++) {
        const unsigned v = bytes[2 * i] | (unsigned(bytes[2 * i + 1]) << 8);
        // Flipping the top bit and subtracting 0x8000 restores the sign within short's range:
        // 0xFFFE becomes 0x7FFE, then -2.
        samples[i] = static_cast<short>(static_cast<int>(v ^ 0x8000u) - 0x8000);
    }
    return true;
}

std::string missing_speech() {
    for (const std::string& name : speech_file_names()) {
        // Opening is the whole test; the contents are not read.
        std::FILE* f = std::fopen(speech_path(name).c_str(), "rb");
        if (f == nullptr)
            return "speech recording " + speech_path(name) +
                   " is missing: apt-get install codec2-examples (or configure with -DBRENVO_SPEECH_DIR=...)";
        std::fclose(f);
    }
    return "";
}

bool running_in_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0' && std::strcmp(ci, "false") != 0 && std::strcmp(ci, "0") != 0;
}

bool read_corpus(std::vector<short>& samples) {
    samples.clear();
    std::vector<short> one;
    for (const std::string& name : speech_file_names()) {
        if (!read_speech(name, one)) {
            std::fprintf(stderr, "missing %s\n", speech_path(name).c_str());
            return false;
        }
        // Integer division cuts to whole frames, 250 samples to 240, so that every recording
        // starts on a frame boundary.
        samples.insert(samples.end(), one.begin(), one.begin() + one.size() / 80 * 80);
    }
    return true;
}

}  // namespace brenvo_test
