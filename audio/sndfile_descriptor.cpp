/*
 * Opens libsndfile on a duplicate descriptor, which shares its file offset with fd, so reading
 * through one moves both.
 */
#include "sndfile_descriptor.h"

#include <fcntl.h>

#include <cerrno>

#include "audio_error.h"

namespace brenvo::audio {

SNDFILE* open_sndfile_on_copy(int fd, int mode, SF_INFO* info, const std::string& name) {
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) throw system_error(name, errno);
    return sf_open_fd(copy, mode, info, SF_TRUE);
}

}  // namespace brenvo::audio
