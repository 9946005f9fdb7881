/*
 * Pins streams to text files by SHA-256 and says where a mismatch begins. measure turns one stream
 * into a DecodedCase; check_or_write then either stores the cases through write or compares them
 * with what read parses back, so those two must agree on the line format. Everything saved goes
 * through write_file_whole.
 */
#include "golden_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "sha256.h"

namespace brenvo_test {

namespace {

// A cut last frame shows only the bytes it has, and a frame past the end gives an empty string.
std::string hex_frame(const std::vector<unsigned char>& b, size_t frame) {
    std::ostringstream s;
    // Two hex digits, a space and the terminating null.
    char digits[4];
    for (size_t i = frame * 10; i < frame * 10 + 10 && i < b.size(); i++) {
        std::snprintf(digits, sizeof digits, "%02X ", b[i]);
        s << digits;
    }
    return s.str();
}

// Writes text whole: into path.tmp, then renamed over path.
bool write_text_whole(const std::string& path, const std::string& text) {
    return write_file_whole(path, std::vector<unsigned char>(text.begin(), text.end()));
}

}  // namespace

std::string golden_dir() { return std::string(BRENVO_SOURCE_DIR) + "/tests/golden"; }

bool golden_write_requested() {
    // Only the exact value 1 switches to writing; an empty value or "true" still checks.
    const char* write = std::getenv("BRENVO_WRITE_GOLDEN");
    return write != nullptr && std::string(write) == "1";
}

std::map<std::string, std::string> read_hash_listing(const std::string& path) {
    std::map<std::string, std::string> h;
    std::ifstream in(path);
    std::string hash, file;
    while (in >> hash >> file) {
        // In "speech/hts1a.bit" slash is 6 and dot is 12, so the key is the 5 characters from 7,
        // "hts1a". Without a slash, npos + 1 wraps to 0 and the key starts at the first character.
        // A repeated name keeps its last hash.
        const size_t slash = file.find('/'), dot = file.rfind('.');
        h[file.substr(slash + 1, dot - slash - 1)] = hash;
    }
    return h;
}

bool write_hash_listing(const std::string& path,
                        const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string text;
    for (const auto& [file, hash] : entries) text += hash + "  " + file + "\n";
    return write_text_whole(path, text);
}

bool write_file_whole(const std::string& path, const std::vector<unsigned char>& bytes) {
    // Beside the target, so the rename stays within one file system.
    const std::string tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (f == nullptr) return false;
    // An empty vector writes 0 of 0 bytes and counts as success.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first because it must run even after a short write, and because flushing the
    // buffer can itself fail. The rename is reached only when both succeeded, so a failed write
    // leaves the old file as it was.
    if (std::fclose(f) != 0 || !written || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

std::string first_difference(const std::vector<unsigned char>& got,
                             const std::vector<unsigned char>& want) {
    // When one stream is a prefix of the other, i stops at the shorter length: 25 bytes against 30
    // gives frame 2, with 5 bytes got and 10 expected. Equal streams would name the frame past the
    // end, so call this only once they are known to differ.
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) i++;
    const size_t frame = i / 10;
    return "first differing frame " + std::to_string(frame) + ": got " + hex_frame(got, frame) +
           "expected " + hex_frame(want, frame) + "(" + std::to_string(got.size()) + " vs " +
           std::to_string(want.size()) + " bytes)";
}

std::vector<unsigned char> le_bytes(const std::vector<short>& pcm) {
    std::vector<unsigned char> bytes(pcm.size() * 2);
    for (size_t i = 0; i < pcm.size(); i++) {
        // Through unsigned short, so that a negative sample shifts without its sign: -2 becomes
        // 0xFFFE, stored as FE FF on any host.
        const unsigned v = static_cast<unsigned short>(pcm[i]);
        bytes[2 * i] = static_cast<unsigned char>(v & 0xff);
        bytes[2 * i + 1] = static_cast<unsigned char>(v >> 8);
    }
    return bytes;
}

DecodedGoldenFile::DecodedGoldenFile(std::string path, size_t block_frames, size_t digest_chars,
                                     std::string header)
    : path_(std::move(path)), block_frames_(block_frames), digest_chars_(digest_chars),
      header_(std::move(header)) {}

DecodedCase DecodedGoldenFile::measure(const std::string& key, const std::vector<unsigned char>& bits,
                                       const std::vector<short>& pcm) const {
    const std::vector<unsigned char> bytes = le_bytes(pcm);
    DecodedCase c{key, bits.size() / 10, sha256_hex(bits.data(), bits.size()),
                  sha256_hex(bytes.data(), bytes.size()), {}};
    // 80 samples of 2 bytes make 160 bytes a frame. block_frames_ must not be 0, or the loop below
    // would never advance. The last block may be shorter than the rest.
    const size_t block_bytes = block_frames_ * 160;
    for (size_t at = 0; at < bytes.size(); at += block_bytes)
        c.blocks.push_back(
            sha256_hex(&bytes[at], std::min(block_bytes, bytes.size() - at)).substr(0, digest_chars_));
    return c;
}

bool DecodedGoldenFile::write(const std::vector<DecodedCase>& all) const {
    std::ostringstream out;
    out << header_;
    for (const DecodedCase& c : all) {
        // read splits on white space, so a key must not contain any. Header lines need a leading #
        // and a final newline, or read would take them for cases.
        out << c.key << ' ' << c.frames << ' ' << c.bits_sha << ' ' << c.pcm_sha << ' ';
        for (size_t i = 0; i < c.blocks.size(); i++) out << (i ? "," : "") << c.blocks[i];
        out << '\n';
    }
    return write_text_whole(path_, out.str());
}

std::map<std::string, DecodedCase> DecodedGoldenFile::read() const {
    std::map<std::string, DecodedCase> all;
    std::ifstream in(path_);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        DecodedCase c;
        std::string blocks;
        // A case without blocks ends after pcm_sha; the last extraction then leaves blocks empty
        // and no digest is added.
        ls >> c.key >> c.frames >> c.bits_sha >> c.pcm_sha >> blocks;
        std::istringstream bs(blocks);
        for (std::string b; std::getline(bs, b, ',');) c.blocks.push_back(b);
        all[c.key] = c;
    }
    return all;
}

bool DecodedGoldenFile::check_or_write(const std::vector<DecodedCase>& now) const {
    if (golden_write_requested()) {
        EXPECT_TRUE(write(now)) << "cannot write " << path_;
        return true;
    }
    const std::map<std::string, DecodedCase> golden = read();
    // A file that cannot be opened and one without cases both come back empty, and get one failure
    // here instead of one per case.
    if (golden.empty()) {
        ADD_FAILURE() << "cannot read " << path_;
        return false;
    }
    for (const DecodedCase& c : now) {
        const auto it = golden.find(c.key);
        if (it == golden.end()) {
            ADD_FAILURE() << c.key << " missing from " << path_;
            continue;
        }
        const DecodedCase& want = it->second;
        if (c.frames != want.frames) {
            ADD_FAILURE() << c.key << ": " << c.frames << " frames, expected " << want.frames;
            continue;
        }
        // Tested before the PCM, since different input frames would make any output difference
        // meaningless.
        if (c.bits_sha != want.bits_sha) {
            ADD_FAILURE() << c.key << ": the encoder's frames changed, so the decoder cannot be judged here";
            continue;
        }
        // The full hash decides; the shortened block digests serve only to locate the difference.
        if (c.pcm_sha == want.pcm_sha) continue;
        size_t b = 0;
        while (b < c.blocks.size() && b < want.blocks.size() && c.blocks[b] == want.blocks[b]) b++;
        // With 50-frame blocks, 120 frames and blocks 0 and 1 equal, b is 2 and the report says
        // frames 100..119; the min cuts the short last block.
        const size_t first = b * block_frames_, last = std::min(c.frames, first + block_frames_) - 1;
        if (first == last) {
            ADD_FAILURE() << c.key << ": decoded PCM differs, first at frame " << first;
        } else {
            ADD_FAILURE() << c.key << ": decoded PCM differs, first in frames " << first << ".." << last;
        }
    }
    return false;
}

}  // namespace brenvo_test
