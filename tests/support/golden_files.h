// The golden-file machinery shared by every bit-exactness test: hash
// listings of committed bitstreams, decoded output pinned by hash with block
// digests that point at the first differing frame, and the one switch that
// rewrites the files on purpose.
#ifndef BRENVO_TEST_GOLDEN_FILES_H
#define BRENVO_TEST_GOLDEN_FILES_H

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace brenvo_test {

// tests/golden in the source tree.
std::string golden_dir();

// True when BRENVO_WRITE_GOLDEN=1: golden tests rewrite their files instead
// of checking them. Only after a change that is meant to alter the output.
bool golden_write_requested();

// name -> hash from a sha256sum listing of "<hash>  <dir>/<name>.<ext>" lines.
std::map<std::string, std::string> read_hash_listing(const std::string& path);

// Writes such a listing whole (a temporary file renamed over the old one);
// entries are (path relative to the listing, hash). False on failure.
bool write_hash_listing(const std::string& path,
                        const std::vector<std::pair<std::string, std::string>>& entries);

// Writes bytes whole to path (temporary file, then rename). False on failure.
bool write_file_whole(const std::string& path, const std::vector<unsigned char>& bytes);

// Where two streams of 10-byte frames part: the first differing frame and
// both versions of it, and the two lengths.
std::string first_difference(const std::vector<unsigned char>& got,
                             const std::vector<unsigned char>& want);

// One decoded stream as pinned: the frames decoded, the hash of the frames
// and of the 16-bit little-endian output, and a short digest of each block
// of output frames, which locates the first difference.
struct DecodedCase {
    std::string key;
    size_t frames = 0;
    std::string bits_sha, pcm_sha;
    std::vector<std::string> blocks;
};

// A file of decoded cases, one line each:
//   key frames sha256(frames) sha256(pcm) digest,digest,...
class DecodedGoldenFile {
public:
    // block_frames frames per digest, digest_chars hex digits of SHA-256 each;
    // header: the comment lines written at the top.
    DecodedGoldenFile(std::string path, size_t block_frames, size_t digest_chars, std::string header);

    DecodedCase measure(const std::string& key, const std::vector<unsigned char>& bits,
                        const std::vector<short>& pcm) const;

    // Checks every case against the file (a failure per differing case), or
    // rewrites the file when golden_write_requested(); true if it wrote.
    bool check_or_write(const std::vector<DecodedCase>& now) const;

private:
    std::map<std::string, DecodedCase> read() const;
    bool write(const std::vector<DecodedCase>& all) const;

    std::string path_;
    size_t block_frames_, digest_chars_;
    std::string header_;
};

// The samples as 16-bit little-endian bytes, for hashing.
std::vector<unsigned char> le_bytes(const std::vector<short>& pcm);

}  // namespace brenvo_test

#endif
