#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "file_identity.h"
#include "standard_descriptors.h"
#include "temporary_files.h"

namespace brenvo::fileio {

namespace {

std::atomic<bool> divert_text{false};

// Forces the folder's entries to disk, so that a rename into it survives a
// power cut. A file system that cannot sync folders says EINVAL; there is
// nothing more to do then.
bool sync_folder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    close(fd);
    errno = error;
    return ok;
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The temporary's name: hidden, of one length whatever the output is
// called (an output name of up to 255 bytes, the most a folder entry takes,
// must still work), with ten letters that differ between calls, threads and
// processes.
std::string temporary_name() {
    static std::atomic<std::uint64_t> counter{0};
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t x = counter.fetch_add(1) * 0x9E3779B97F4A7C15ull ^
                      static_cast<std::uint64_t>(getpid()) << 32 ^
                      static_cast<std::uint64_t>(now.tv_nsec) ^ static_cast<std::uint64_t>(now.tv_sec);
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string s = kTemporaryPrefix;
    for (int i = 0; i < 10; i++, x /= 62) s += letters[x % 62];  // 62^10 < 2^64
    return s + kTemporarySuffix;
}

// Where a regular output really lives: a symbolic link is followed, so the
// file it points to is replaced and the link is kept.
std::string replacement_target(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) != nullptr) return resolved;
    }
    return path;
}

// A regular file that must not be replaced: no write permission for this
// process, or none for anyone (which root would otherwise override).
bool read_only(const std::string& path, const struct stat& st) {
    return (st.st_mode & 0222) == 0 || faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

// Renames from to to unless to exists (EEXIST then). A file system without
// renameat2's flag gets a hard link and an unlink, which fail the same way.
bool rename_without_replacing(const char* from, const char* to) {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (link(from, to) != 0) return false;
    unlink(from);
    return true;
}

}  // namespace

void divert_text_when_data_takes_standard_output() { divert_text.store(true); }

OutputFile::~OutputFile() { discard(); }

bool OutputFile::refuse(const char* why) {
    refusal_ = why;
    return false;
}

bool OutputFile::open(const std::string& path, bool dash_is_stdout, Existing existing) {
    discard();
    path_ = path;
    refusal_ = nullptr;
    keep_existing_ = existing == Existing::Keep;
    const bool to_stdout = (dash_is_stdout && path == "-") || is_same_file_as(STDOUT_FILENO, path.c_str());
    struct stat st;
    const bool exists = to_stdout ? fstat(STDOUT_FILENO, &st) == 0 : stat(path.c_str(), &st) == 0;
    // "-" or "/dev/stdout" with descriptor 1 closed at start names no file
    // the user gave.
    if (exists && is_stand_in(st)) return refuse(kClosedAtStart);
    if (to_stdout) {
        fd_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        if (fd_ < 0) return false;
        // The data keeps its own descriptor; descriptor 1 now leads to
        // standard error, so nothing printed later lands between samples.
        if (divert_text.load() && (std::fflush(stdout) != 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)) {
            const int error = errno;
            close(fd_);
            fd_ = -1;
            errno = error;
            return false;
        }
        return true;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        return fd_ >= 0;
    }
    struct stat link;
    if (!exists && errno == ENOENT && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        return refuse("Not writing through dangling symlink");

    if (exists && keep_existing_) {
        errno = EEXIST;
        return false;
    }
    if (exists && read_only(path, st)) return refuse(kReadOnly);

    const std::string target = replacement_target(path);
    const std::string folder = folder_of(target);
    for (int attempt = 0; attempt < 100; attempt++) {
        const std::string temp = folder + temporary_name();
        // Created with the mode and umask a new output would get.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        slot_ = register_temporary(temp.c_str());
        if (slot_ < 0) {
            close(fd);
            unlink(temp.c_str());
            errno = EMFILE;
            return false;
        }
        // An existing output keeps its permissions.
        if (exists) fchmod(fd, st.st_mode & 07777);
        fd_ = fd;
        path_ = target;
        temp_path_ = temp;
        return true;
    }
    return false;
}

std::FILE* OutputFile::stream() {
    if (stream_ == nullptr && fd_ >= 0) stream_ = fdopen(fd_, "wb");
    return stream_;
}

bool OutputFile::close_file() {
    bool ok = true;
    if (stream_ != nullptr) {
        ok = std::fclose(stream_) == 0;  // also closes fd_
    } else if (fd_ >= 0) {
        ok = close(fd_) == 0;
    }
    stream_ = nullptr;
    fd_ = -1;
    return ok;
}

bool OutputFile::commit() {
    // Data still buffered reaches the file here; a full disk may show only now.
    bool ok = stream_ == nullptr || std::fflush(stream_) == 0;
    // Forced to disk before the rename: else a power cut soon after could
    // leave the new name on an empty file, the old output gone.
    if (ok && !temp_path_.empty()) ok = fsync(fd_) == 0;
    int error = errno;
    if (!close_file() && ok) {
        ok = false;
        error = errno;
    }
    if (ok && !temp_path_.empty() &&
        !(keep_existing_ ? rename_without_replacing(temp_path_.c_str(), path_.c_str())
                         : std::rename(temp_path_.c_str(), path_.c_str()) == 0)) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        discard();
        errno = error;
        return false;
    }
    const bool renamed = !temp_path_.empty();
    unregister_temporary(slot_);
    slot_ = -1;
    temp_path_.clear();
    // The new output is in place; only its folder entry may still be lost.
    return !renamed || sync_folder(folder_of(path_));
}

void OutputFile::discard() {
    const int error = errno;
    close_file();
    if (!temp_path_.empty()) {
        unlink(temp_path_.c_str());
        unregister_temporary(slot_);
        slot_ = -1;
        temp_path_.clear();
    }
    errno = error;
}

}  // namespace brenvo::fileio
