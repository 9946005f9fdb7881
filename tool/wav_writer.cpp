/*
 * Writes a WAV file in one forward pass: the header goes out first, computed from the promised
 * frame count, and is not patched afterwards. That is why commit() compares the samples written
 * with the promise before the file is kept. A non-null stream_ marks a file in progress; fail()
 * discards the output and clears it, so later write() and commit() calls return false. The order
 * is open(), then write() as often as needed, then commit().
 */
#include "wav_writer.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace brenvo_tool {

namespace {

constexpr std::uint32_t kRate = 8000;
// The 36 bytes are those the RIFF size counts besides the samples: 4 for WAVE, 24 for the fmt
// chunk, 8 for the data chunk's header. Mono therefore stays plain up to 2147483629 frames.
constexpr std::uint64_t kRiffLimit = 0xFFFFFFFFull - 36;  // data bytes a plain RIFF header can state

void put16(std::vector<unsigned char>& b, unsigned v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
void put32(std::vector<unsigned char>& b, std::uint32_t v) {
    // Low byte first whatever the host's order: 8000 (0x1F40) becomes 40 1F 00 00.
    for (int i = 0; i < 4; i++) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void put64(std::vector<unsigned char>& b, std::uint64_t v) {
    for (int i = 0; i < 8; i++) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void tag(std::vector<unsigned char>& b, const char* t) { b.insert(b.end(), t, t + 4); }

std::vector<unsigned char> header(int channels, std::uint64_t frames) {
    const std::uint64_t data = frames * static_cast<std::uint64_t>(channels) * 2;
    const bool rf64 = data > kRiffLimit;
    std::vector<unsigned char> b;
    if (rf64) {
        // RF64 (EBU Tech 3306): the sizes in a ds64 chunk, 0xFFFFFFFF in the old fields.
        tag(b, "RF64");
        put32(b, 0xFFFFFFFFu);
        tag(b, "WAVE");
        tag(b, "ds64");
        // Three 64-bit sizes and the 32-bit table count; with its own 8-byte header the chunk adds
        // the 36 below.
        put32(b, 28);
        put64(b, 4 + 36 + 24 + 8 + data);  // RIFF size: WAVE, ds64, fmt, data
        put64(b, data);
        put64(b, frames);
        put32(b, 0);                       // no table
    } else {
        tag(b, "RIFF");
        put32(b, static_cast<std::uint32_t>(36 + data));
        tag(b, "WAVE");
    }
    tag(b, "fmt ");
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, static_cast<unsigned>(channels));
    put32(b, kRate);
    // Bytes per second, 32000 for stereo; the next field is bytes per frame, 4 for stereo.
    put32(b, kRate * static_cast<std::uint32_t>(channels) * 2);
    put16(b, static_cast<unsigned>(channels) * 2);
    put16(b, 16);
    tag(b, "data");
    put32(b, rf64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(data));
    return b;
}

}  // namespace

bool WavWriter::fail(const char* what) {
    // The text is built before discard(), whose own calls could change errno.
    error_ = path_ + ": " + what + ": " + std::strerror(errno);
    file_.discard();
    stream_ = nullptr;
    return false;
}

bool WavWriter::open(const std::string& path, int channels, std::uint64_t frames) {
    path_ = path;
    // Counted in samples, not frames, to match write()'s count: 100 stereo frames expect 200.
    expected_ = frames * static_cast<std::uint64_t>(channels);
    written_ = 0;
    if (!file_.open(path, false)) {
        if (file_.refusal() != nullptr) {
            error_ = path + ": " + file_.refusal();
            return false;
        }
        return fail("cannot create");
    }
    stream_ = file_.stream();
    if (stream_ == nullptr) return fail("cannot write");
    const std::vector<unsigned char> h = header(channels, frames);
    if (std::fwrite(h.data(), 1, h.size(), stream_) != h.size()) return fail("cannot write");
    return true;
}

bool WavWriter::write(const std::int16_t* samples, std::size_t count) {
    if (stream_ == nullptr) return false;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    std::vector<unsigned char> le(count * 2);
    for (std::size_t i = 0; i < count; i++) {
        le[2 * i] = static_cast<unsigned char>(samples[i]);
        le[2 * i + 1] = static_cast<unsigned char>(static_cast<std::uint16_t>(samples[i]) >> 8);
    }
    if (std::fwrite(le.data(), 1, le.size(), stream_) != le.size()) return fail("cannot write");
#else
    if (std::fwrite(samples, 2, count, stream_) != count) return fail("cannot write");
#endif
    written_ += count;
    return true;
}

bool WavWriter::commit() {
    if (stream_ == nullptr) return false;
    if (written_ != expected_) {
        // No system call failed here, so errno is given a value for fail() to describe.
        errno = EIO;
        return fail("fewer samples than its header states");
    }
    // Cleared before the outcome is known, so nothing can be written after either result.
    stream_ = nullptr;
    if (!file_.commit()) {
        error_ = path_ + ": cannot write: " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace brenvo_tool
