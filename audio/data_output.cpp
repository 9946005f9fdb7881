/*
 * Writes bytes through a stdio stream that is fetched on the first write, and turns failures to
 * open, write or commit into an Error with the output's name.
 */
#include "data_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "audio_error.h"
#include "input_file.h"

namespace brenvo::audio {

DataOutput::DataOutput(const std::string& path, fileio::Existing existing) : name_(output_name(path)) {
    if (!file_.open(path, true, existing)) {
        if (file_.refusal() != nullptr) throw Error(name_ + ": " + file_.refusal());
        throw system_error(name_, errno);
    }
}

bool DataOutput::rewritable() const {
    struct stat st;
    // With O_APPEND, writes land at the end whatever the offset, so going back to the header would
    // not overwrite it.
    const int flags = fcntl(fd(), F_GETFL);
    return fstat(fd(), &st) == 0 && S_ISREG(st.st_mode) && flags >= 0 && (flags & O_APPEND) == 0 &&
           lseek(fd(), 0, SEEK_CUR) == 0;
}

void DataOutput::write(const void* data, std::size_t n) {
    if (stream_ == nullptr && (stream_ = file_.stream()) == nullptr) throw system_error(name_, errno);
    if (n > 0 && std::fwrite(data, 1, n, stream_) != n) throw system_error(name_, errno);
}

void DataOutput::commit() {
    if (!file_.commit()) throw system_error(name_, errno);
}

}  // namespace brenvo::audio
