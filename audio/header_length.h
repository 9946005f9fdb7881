// The length an audio file's header states. libsndfile trims a WAV, AIFF or
// AU file's length to the bytes that are really there, so a header that
// promises more than the file holds (a download or a copy cut short) would
// go unnoticed; this reads the promise itself.
#ifndef BRENVO_AUDIO_HEADER_LENGTH_H
#define BRENVO_AUDIO_HEADER_LENGTH_H

#include <sndfile.h>

#include <cstdint>

namespace brenvo::audio {

// The frames (samples per channel) that the header of the regular file fd
// (file_size bytes) promises, when that is more than the frames libsndfile
// found there (info, as sf_open filled it in); -1 when it promises no more,
// states no length, or is not a WAV, AIFF or AU header.
std::int64_t promised_frames(int fd, std::int64_t file_size, const SF_INFO& info);

}  // namespace brenvo::audio

#endif
