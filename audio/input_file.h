// An input opened by name: a file, a device, a pipe, or "-" for standard
// input. Refuses a directory (it opens, but cannot be read) and standard
// input when the program started with it closed.
#ifndef BRENVO_AUDIO_INPUT_FILE_H
#define BRENVO_AUDIO_INPUT_FILE_H

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace brenvo::audio {

// How messages name a path: "-" is "standard input" or "standard output".
std::string input_name(const std::string& path);
std::string output_name(const std::string& path);

class InputFile {
public:
    // Throws Error naming the file and the system's reason.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::string& name() const { return name_; }
    int fd() const { return fd_; }
    bool regular() const { return S_ISREG(status_.st_mode); }
    std::int64_t size() const { return regular() ? static_cast<std::int64_t>(status_.st_size) : -1; }

    // True when an output opened as path ("-" is standard output) would
    // write into this very (regular) file, whatever names it.
    bool is(const std::string& path) const;

    // Reads n bytes, fewer only at the end; throws Error on a read error.
    std::size_t read(void* buffer, std::size_t n);

    // True when this regular file is shorter now than when it was opened:
    // it was cut while it was read.
    bool shrank() const;

private:
    std::string name_;
    int fd_ = -1;
    bool owned_ = false;  // standard input is not closed
    struct stat status_;
};

}  // namespace brenvo::audio

#endif
