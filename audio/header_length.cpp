#include "header_length.h"

#include <unistd.h>

#include <cmath>
#include <cstring>

namespace brenvo::audio {

namespace {

// The bytes at offset, all of them or false.
bool read_at(int fd, std::int64_t offset, unsigned char* bytes, std::size_t n) {
    return pread(fd, bytes, n, static_cast<off_t>(offset)) == static_cast<ssize_t>(n);
}

std::uint32_t u32(const unsigned char* p, bool big_endian) {
    return big_endian ? std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3]
                      : std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

// A chunk of an IFF-style file (WAV, AIFF): where its body starts and how
// long the header says it is.
struct Chunk {
    std::int64_t body = -1;
    std::uint32_t size = 0;
};

// Walks the chunks after the 12-byte file header to the one named id.
// Chunks are padded to even lengths.
Chunk find_chunk(int fd, std::int64_t file_size, bool big_endian, const char* id) {
    unsigned char head[8];
    std::int64_t at = 12;
    for (int chunks = 0; chunks < 1000 && at + 8 <= file_size && read_at(fd, at, head, 8); chunks++) {
        const std::uint32_t size = u32(head + 4, big_endian);
        if (std::memcmp(head, id, 4) == 0) return {at + 8, size};
        at += 8 + static_cast<std::int64_t>(size) + (size & 1);
    }
    return {};
}

// Frames in proportion to bytes: the data chunk promises promised_bytes
// where available_bytes are there, and libsndfile counted frames in those.
std::int64_t scaled(std::int64_t frames, std::int64_t promised_bytes, std::int64_t available_bytes) {
    if (available_bytes <= 0 || promised_bytes <= available_bytes) return -1;
    return std::llround(static_cast<double>(frames) * static_cast<double>(promised_bytes) /
                        static_cast<double>(available_bytes));
}

// What writers put when the length is not known yet (a stream written to a
// pipe, and saved): no promise. 0x7FFFF000 is sox's.
bool states_length(std::uint32_t size) { return size != 0 && size != 0xFFFFFFFFu && size != 0x7FFFF000u; }

std::int64_t wav_promise(int fd, std::int64_t file_size, const SF_INFO& info) {
    unsigned char head[12];
    if (!read_at(fd, 0, head, 12) || std::memcmp(head + 8, "WAVE", 4) != 0) return -1;
    const bool big_endian = std::memcmp(head, "RIFX", 4) == 0;
    if (!big_endian && std::memcmp(head, "RIFF", 4) != 0) return -1;  // RF64 states its length elsewhere
    const Chunk data = find_chunk(fd, file_size, big_endian, "data");
    if (data.body < 0 || !states_length(data.size)) return -1;
    return scaled(info.frames, data.size, file_size - data.body);
}

std::int64_t aiff_promise(int fd, std::int64_t file_size) {
    unsigned char head[12];
    if (!read_at(fd, 0, head, 12) || std::memcmp(head, "FORM", 4) != 0) return -1;
    const Chunk comm = find_chunk(fd, file_size, true, "COMM");
    // COMM: channels (2 bytes), frame count (4), bits per sample (2).
    unsigned char body[8];
    if (comm.body < 0 || comm.size < 8 || !read_at(fd, comm.body, body, 8)) return -1;
    const std::uint32_t frames = u32(body + 2, true);
    const std::uint64_t channels = std::uint64_t{body[0]} << 8 | body[1];
    const std::uint64_t bits = std::uint64_t{body[6]} << 8 | body[7];
    // sox writes 0x7F000000 bytes' worth of frames when it does not know.
    if (frames == 0 || frames * channels * ((bits + 7) / 8) == 0x7F000000u) return -1;
    return frames;
}

std::int64_t au_promise(int fd, std::int64_t file_size, const SF_INFO& info) {
    unsigned char head[12];
    if (!read_at(fd, 0, head, 12) || std::memcmp(head, ".snd", 4) != 0) return -1;
    const std::uint32_t offset = u32(head + 4, true), size = u32(head + 8, true);
    if (!states_length(size)) return -1;
    return scaled(info.frames, size, file_size - offset);
}

}  // namespace

std::int64_t promised_frames(int fd, std::int64_t file_size, const SF_INFO& info) {
    std::int64_t promise = -1;
    switch (info.format & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX: promise = wav_promise(fd, file_size, info); break;
        case SF_FORMAT_AIFF: promise = aiff_promise(fd, file_size); break;
        case SF_FORMAT_AU: promise = au_promise(fd, file_size, info); break;
        default: break;
    }
    return promise > info.frames ? promise : -1;
}

}  // namespace brenvo::audio
