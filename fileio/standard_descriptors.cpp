#include "standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace brenvo::fileio {

namespace {

// Written once, in main before any thread starts; read-only afterwards.
struct StandIn {
    bool closed = false;
    dev_t device = 0;
    ino_t inode = 0;
};

StandIn stand_ins[3];

// A pipe end on descriptor fd. The other end is closed for input (reads see
// the end at once) and kept open above 2, never read, for output; O_NONBLOCK
// makes a write to the full pipe fail instead of waiting forever.
bool put_stand_in(int fd) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    // Moved above 2 first: the pipe may have taken standard numbers that are
    // still to be filled.
    const int high[2] = {fcntl(ends[0], F_DUPFD_CLOEXEC, 3), fcntl(ends[1], F_DUPFD_CLOEXEC, 3)};
    close(ends[0]);
    close(ends[1]);
    const bool input = fd == 0;
    const int kept = high[input ? 0 : 1], other = high[input ? 1 : 0];
    const bool placed = kept >= 0 && other >= 0 && dup2(kept, fd) == fd;  // dup2 clears FD_CLOEXEC
    if (kept >= 0) close(kept);
    if ((input || !placed) && other >= 0) close(other);
    if (!placed) return false;
    if (!input) fcntl(fd, F_SETFL, O_NONBLOCK);
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    stand_ins[fd].device = st.st_dev;
    stand_ins[fd].inode = st.st_ino;
    return true;
}

}  // namespace

void open_closed_standard_descriptors() {
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        stand_ins[fd].closed = true;
        // Without a pipe, /dev/null still keeps the number from being taken.
        if (!put_stand_in(fd) && fcntl(fd, F_GETFD) == -1) {
            const int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (got != fd && got >= 0) close(got);
        }
    }
}

bool was_closed_at_start(int fd) { return fd >= 0 && fd <= 2 && stand_ins[fd].closed; }

bool is_stand_in(const struct stat& st) {
    for (const StandIn& s : stand_ins)
        if (s.closed && s.inode != 0 && s.device == st.st_dev && s.inode == st.st_ino) return true;
    return false;
}

}  // namespace brenvo::fileio
