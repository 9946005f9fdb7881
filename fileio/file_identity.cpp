/*
 * Compares files by their stat results, so a failed lookup, such as a path not yet created, counts
 * as different.
 */
#include "file_identity.h"

namespace brenvo::fileio {

namespace {

bool same_file(const struct stat& a, const char* path) {
    struct stat b;
    // Inode numbers are unique only within one device, so both must match.
    return stat(path, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool is_same_file_as(int fd, const char* path) {
    struct stat st;
    return fstat(fd, &st) == 0 && same_file(st, path);
}

bool is_regular_file_at(const struct stat& st, const char* path) {
    return S_ISREG(st.st_mode) && same_file(st, path);
}

}  // namespace brenvo::fileio
