#include "pipe_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace brenvo::audio {

namespace {

// A pipe has no length; this is more than any stream will reach, so header
// lengths are believed and the data is read until the pipe ends.
constexpr sf_count_t kUnknownLength = INT64_MAX / 4;

// A read this far beyond what has arrived is a probe for the end of the
// file (Ogg and AIFF look there): it finds nothing, rather than reading the
// whole stream into memory.
constexpr std::int64_t kMaxForwardSkip = 16 << 20;

// Once retaining stops, bytes already read are dropped in blocks this big.
constexpr std::int64_t kDropBlock = 1 << 16;

}  // namespace

sf_count_t PipeReader::length() { return kUnknownLength; }

sf_count_t PipeReader::seek(sf_count_t offset, int whence) {
    std::int64_t target;
    switch (whence) {
        case SEEK_SET: target = offset; break;
        case SEEK_CUR: target = position_ + offset; break;
        default: return -1;  // the end is unknown
    }
    if (target < base_) return -1;
    position_ = target;
    return target;
}

void PipeReader::fill_to(std::int64_t end) {
    char block[65536];
    while (!ended_ && base_ + static_cast<std::int64_t>(buffer_.size()) < end) {
        const ssize_t got = ::read(fd_, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got < 0) read_error_ = errno;
            ended_ = true;
            break;
        }
        buffer_.insert(buffer_.end(), block, block + got);
    }
}

sf_count_t PipeReader::read(void* ptr, sf_count_t count) {
    if (position_ > base_ + static_cast<std::int64_t>(buffer_.size()) + kMaxForwardSkip) return 0;
    fill_to(position_ + count);
    const std::int64_t available =
        std::min<std::int64_t>(count, base_ + static_cast<std::int64_t>(buffer_.size()) - position_);
    if (available <= 0) return 0;
    std::memcpy(ptr, buffer_.data() + (position_ - base_), static_cast<std::size_t>(available));
    position_ += available;
    if (!retaining_ && position_ - base_ >= kDropBlock) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + (position_ - base_));
        base_ = position_;
    }
    return available;
}

}  // namespace brenvo::audio
