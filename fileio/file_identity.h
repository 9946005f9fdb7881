// Whether two names lead to the same file: an output must not be the input,
// and data must not share standard output with console text.
#ifndef BRENVO_FILEIO_FILE_IDENTITY_H
#define BRENVO_FILEIO_FILE_IDENTITY_H

#include <sys/stat.h>

#include <string>

namespace brenvo::fileio {

// True when path names the same file (device and inode) as descriptor fd,
// for example "/dev/stdout" or the file standard output was redirected to.
bool is_same_file_as(int fd, const char* path);

// True when st is a regular file that an output opened as path would write
// into: path is that file (through a link or any other spelling), or path
// is "-" (when dash_is_stdout) or "/dev/stdout" and standard output was
// redirected to it (with ">>" or "1<>" as well as ">"). Writing it would
// destroy the input, or read back what was appended without end.
bool output_writes_file(const std::string& path, bool dash_is_stdout, const struct stat& st);

}  // namespace brenvo::fileio

#endif
