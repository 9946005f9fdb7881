/*
 * Compares device and inode numbers, so two spellings of one path match and a failed lookup counts
 * as different.
 */
#include "file_identity.h"

#include <unistd.h>

namespace brenvo::fileio {

bool is_same_file_as(int fd, const char* path) {
    struct stat a, b;
    return fstat(fd, &a) == 0 && stat(path, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool output_writes_file(const std::string& path, bool dash_is_stdout, const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return false;
    struct stat out;
    // Without dash_is_stdout, "-" is looked up as an ordinary file name.
    const bool found = dash_is_stdout && path == "-" ? fstat(STDOUT_FILENO, &out) == 0 : stat(path.c_str(), &out) == 0;
    return found && out.st_dev == st.st_dev && out.st_ino == st.st_ino;
}

}  // namespace brenvo::fileio
