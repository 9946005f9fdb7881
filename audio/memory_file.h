// A file in memory that libsndfile writes through virtual I/O, for outputs
// it cannot seek in (pipes): formats such as WAV write their length into the
// header when the file is closed.
#ifndef BRENVO_AUDIO_MEMORY_FILE_H
#define BRENVO_AUDIO_MEMORY_FILE_H

#include <vector>

#include "virtual_file.h"

namespace brenvo::audio {

class MemoryFile : public VirtualFile {
public:
    const std::vector<char>& bytes() const { return bytes_; }

    sf_count_t length() override { return static_cast<sf_count_t>(bytes_.size()); }
    sf_count_t seek(sf_count_t offset, int whence) override;
    sf_count_t read(void* ptr, sf_count_t count) override;
    sf_count_t write(const void* ptr, sf_count_t count) override;
    sf_count_t tell() override { return position_; }

private:
    std::vector<char> bytes_;
    sf_count_t position_ = 0;
};

}  // namespace brenvo::audio

#endif
