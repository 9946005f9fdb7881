/*
 * Collects appended bytes in memory and moves them to an unnamed file in blocks. The file holds
 * the first written_ bytes and buffer_ the ones after them, so their sum is the logical size.
 * Reads and writes pass explicit offsets, so reading back never disturbs where the next append
 * lands.
 */
#include "scratch_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brenvo::fileio {

namespace {

constexpr std::size_t kBuffer = 32768;

bool write_all(int fd, const unsigned char* p, std::size_t n, std::uint64_t offset) {
    while (n > 0) {
        const ssize_t w = pwrite(fd, p, n, static_cast<off_t>(offset));
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
        offset += static_cast<std::uint64_t>(w);
    }
    return true;
}

}  // namespace

ScratchFile::~ScratchFile() { close(); }

bool ScratchFile::open(const std::string& folder) {
    close();
    const std::string dir = folder.empty() ? "." : folder;
#ifdef O_TMPFILE
    fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    // close() left fd_ at -1, so this also runs where O_TMPFILE is not defined.
    if (fd_ < 0) {
        // A file system without unnamed files: a named one, unlinked at once.
        std::string name = dir + "/.brenvo-scratch-XXXXXX";
        fd_ = mkostemp(name.data(), O_CLOEXEC);
        if (fd_ < 0) return false;
        unlink(name.c_str());
    }
    buffer_.reserve(kBuffer);
    return true;
}

bool ScratchFile::flush() {
    if (buffer_.empty()) return true;
    // On failure written_ and buffer_ stay as they were, so a later flush writes the same bytes at
    // the same offset.
    if (!write_all(fd_, buffer_.data(), buffer_.size(), written_)) return false;
    written_ += buffer_.size();
    buffer_.clear();
    return true;
}

bool ScratchFile::append(const void* data, std::size_t size) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    const auto* p = static_cast<const unsigned char*>(data);
    if (buffer_.size() + size > kBuffer && !flush()) return false;
    // Any buffered bytes were flushed above, as their count plus size exceeds kBuffer, so writing
    // directly keeps the order.
    if (size >= kBuffer) {
        if (!write_all(fd_, p, size, written_)) return false;
        written_ += size;
        return true;
    }
    buffer_.insert(buffer_.end(), p, p + size);
    return true;
}

bool ScratchFile::read(std::uint64_t offset, void* data, std::size_t size) {
    if (fd_ < 0 || offset + size > this->size()) {
        errno = fd_ < 0 ? EBADF : EINVAL;
        return false;
    }
    // With 100 bytes written and 50 buffered, reading 20 at 90 ends at 110 and flushes first.
    if (offset + size > written_ && !flush()) return false;
    auto* p = static_cast<unsigned char*>(data);
    while (size > 0) {
        const ssize_t r = pread(fd_, p, size, static_cast<off_t>(offset));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            // pread leaves errno alone at end of file, so a reason is set here.
            if (r == 0) errno = EIO;
            return false;
        }
        p += r;
        size -= static_cast<std::size_t>(r);
        offset += static_cast<std::uint64_t>(r);
    }
    return true;
}

void ScratchFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    written_ = 0;
    buffer_.clear();
    buffer_.shrink_to_fit();
}

}  // namespace brenvo::fileio
