/*
 * Keeps one growable byte vector and one position that reading and writing share.
 */
#include "memory_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace brenvo::audio {

sf_count_t MemoryFile::seek(sf_count_t offset, int whence) {
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position_ : length();
    if (base + offset < 0) return -1;
    position_ = base + offset;
    return position_;
}

sf_count_t MemoryFile::read(void* ptr, sf_count_t count) {
    // A position past the end makes the difference negative; it is raised to 0, so nothing is
    // copied.
    const sf_count_t available = std::max<sf_count_t>(0, std::min(count, length() - position_));
    if (available > 0) std::memcpy(ptr, bytes_.data() + position_, static_cast<std::size_t>(available));
    position_ += available;
    return available;
}

sf_count_t MemoryFile::write(const void* ptr, sf_count_t count) {
    const std::size_t end = static_cast<std::size_t>(position_ + count);
    // Only a write past the end grows the vector, so rewriting a header keeps the data after it.
    if (end > bytes_.size()) bytes_.resize(end);
    std::memcpy(bytes_.data() + position_, ptr, static_cast<std::size_t>(count));
    position_ += count;
    return count;
}

}  // namespace brenvo::audio
