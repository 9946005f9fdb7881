// libsndfile reads a pipe through this virtual file. While it recognises
// the format it may seek back into what it has read, so everything is kept
// until stop_retaining(); from then on only a small window stays, so an
// endless stream (a recorder on a pipe) takes constant memory.
#ifndef BRENVO_AUDIO_PIPE_READER_H
#define BRENVO_AUDIO_PIPE_READER_H

#include <cstdint>
#include <vector>

#include "virtual_file.h"

namespace brenvo::audio {

class PipeReader : public VirtualFile {
public:
    explicit PipeReader(int fd) : fd_(fd) {}

    void stop_retaining() { retaining_ = false; }

    // errno of a failed read, 0 when none failed.
    int read_error() const { return read_error_; }

    sf_count_t length() override;
    sf_count_t seek(sf_count_t offset, int whence) override;
    sf_count_t read(void* ptr, sf_count_t count) override;
    sf_count_t write(const void*, sf_count_t) override { return 0; }
    sf_count_t tell() override { return position_; }

private:
    void fill_to(std::int64_t end);

    int fd_;
    std::vector<char> buffer_;  // bytes [base_, base_ + buffer_.size()) of the stream
    std::int64_t base_ = 0;
    std::int64_t position_ = 0;
    bool retaining_ = true;
    bool ended_ = false;
    int read_error_ = 0;
};

}  // namespace brenvo::audio

#endif
