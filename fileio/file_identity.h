// Whether two names lead to the same file: an output must not be the input,
// and data must not share standard output with console text.
#ifndef BRENVO_FILEIO_FILE_IDENTITY_H
#define BRENVO_FILEIO_FILE_IDENTITY_H

#include <sys/stat.h>

namespace brenvo::fileio {

// True when path names the same file (device and inode) as descriptor fd,
// for example "/dev/stdout" or the file standard output was redirected to.
bool is_same_file_as(int fd, const char* path);

// True when path names the regular file whose status is st (also through a
// link or another spelling of the path): writing it would destroy that file.
bool is_regular_file_at(const struct stat& st, const char* path);

}  // namespace brenvo::fileio

#endif
