// libsndfile keeps the error of a failed open in one process-wide place, so
// opening and asking why are done under this lock when threads code files
// side by side.
#ifndef BRENVO_AUDIO_SNDFILE_LOCK_H
#define BRENVO_AUDIO_SNDFILE_LOCK_H

#include <mutex>

namespace brenvo::audio {

inline std::mutex& sndfile_open_lock() {
    static std::mutex lock;
    return lock;
}

}  // namespace brenvo::audio

#endif
