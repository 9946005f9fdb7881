// Keeps descriptors 0, 1 and 2 from being handed out to files a program
// opens, and remembers which of them were closed at start. A program started
// with them closed would otherwise write its console text into its own
// output file, or take "-" and "/dev/stdout" for a destination that the user
// never gave it.
#ifndef BRENVO_FILEIO_STANDARD_DESCRIPTORS_H
#define BRENVO_FILEIO_STANDARD_DESCRIPTORS_H

#include <sys/stat.h>

namespace brenvo::fileio {

// Puts a stand-in on each of descriptors 0, 1 and 2 that is closed: for
// input a pipe that is already at its end, for output a pipe that nobody
// reads (writes succeed until its buffer is full, then fail; they never
// raise SIGPIPE). Each stand-in is a file of its own, so "/dev/stdout" can
// be told from "/dev/null". Call first thing in main, before any file is
// opened.
void open_closed_standard_descriptors();

// True when descriptor fd (0, 1 or 2) was closed when the program started.
bool was_closed_at_start(int fd);

// True when st is the status of one of those stand-ins: the file that "-",
// "/dev/stdin", "/dev/stdout" or "/proc/self/fd/2" lead to when the
// descriptor was closed. Reading or writing it would be reading nothing or
// throwing the data away.
bool is_stand_in(const struct stat& st);

// The reason to give when a path leads to a stand-in.
inline constexpr const char kClosedAtStart[] = "Closed when the program started";

}  // namespace brenvo::fileio

#endif
