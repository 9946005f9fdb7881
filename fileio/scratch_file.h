// A file for data that is not an output yet: made in a given folder (so
// it lies on the output's file system) with no name, so nothing is left
// behind however the program ends, and no name needs cleaning up on a
// signal. Written in order through a buffer, read back at any offset.
#ifndef BRENVO_FILEIO_SCRATCH_FILE_H
#define BRENVO_FILEIO_SCRATCH_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brenvo::fileio {

class ScratchFile {
public:
    ScratchFile() = default;
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Makes the file in folder; false with errno set when it cannot.
    bool open(const std::string& folder);

    // Appends; false with errno set when the data cannot be written.
    bool append(const void* data, std::size_t size);

    // Reads size bytes at offset (of what was appended), writing out what is
    // still buffered first; false with errno set (of the write, when that failed).
    bool read(std::uint64_t offset, void* data, std::size_t size);

    std::uint64_t size() const { return written_ + buffer_.size(); }

    // Gives the space back.
    void close();

private:
    bool flush();

    int fd_ = -1;
    std::uint64_t written_ = 0;
    std::vector<unsigned char> buffer_;
};

}  // namespace brenvo::fileio

#endif
