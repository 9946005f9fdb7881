/*
 * Opens a path or takes descriptor 0 for "-", and rejects unusable input before an object exists.
 * The constructor's fstat result is kept: later questions about kind, size and output identity
 * rest on it, and shrank compares it with a fresh one.
 */
#include "input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "audio_error.h"
#include "file_identity.h"
#include "standard_descriptors.h"

namespace brenvo::audio {

std::string input_name(const std::string& path) { return path == "-" ? "standard input" : path; }

std::string output_name(const std::string& path) { return path == "-" ? "standard output" : path; }

InputFile::InputFile(const std::string& path) : name_(input_name(path)) {
    if (path == "-") {
        fd_ = STDIN_FILENO;
    } else {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) throw system_error(name_, errno);
        owned_ = true;
    }
    if (fstat(fd_, &status_) != 0 || S_ISDIR(status_.st_mode)) {
        const int error = S_ISDIR(status_.st_mode) ? EISDIR : errno;
        // The destructor does not run when a constructor throws, so an owned descriptor is closed
        // here, after the error was saved, since close may change errno.
        if (owned_) close(fd_);
        throw system_error(name_, error);
    }
    // Standard input closed at start: "-" or "/dev/stdin" would read nothing
    // the user gave.
    if (fileio::is_stand_in(status_)) {
        if (owned_) close(fd_);
        throw Error(name_ + ": " + fileio::kClosedAtStart);
    }
}

InputFile::~InputFile() {
    if (owned_) close(fd_);
}

bool InputFile::is(const std::string& path) const { return fileio::output_writes_file(path, true, status_); }

bool InputFile::shrank() const {
    struct stat now;
    return regular() && fstat(fd_, &now) == 0 && now.st_size < status_.st_size;
}

std::size_t InputFile::read(void* buffer, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        // A pipe may deliver less than asked, so each piece lands behind the last until n bytes
        // have arrived or a read returns 0.
        const ssize_t got = ::read(fd_, static_cast<char*>(buffer) + done, n - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw system_error(name_, errno);
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace brenvo::audio
