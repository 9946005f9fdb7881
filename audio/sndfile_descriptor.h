// libsndfile on a descriptor the caller keeps owning.
#ifndef BRENVO_AUDIO_SNDFILE_DESCRIPTOR_H
#define BRENVO_AUDIO_SNDFILE_DESCRIPTOR_H

#include <sndfile.h>

#include <string>

namespace brenvo::audio {

// sf_open_fd on a copy of fd. libsndfile closes the descriptor it was given
// when the open fails, even when told not to; on its own copy that close
// cannot hit a descriptor number that another thread has opened since. The
// copy is closed by sf_close. Throws Error naming the file if no copy can be made.
SNDFILE* open_sndfile_on_copy(int fd, int mode, SF_INFO* info, const std::string& name);

}  // namespace brenvo::audio

#endif
