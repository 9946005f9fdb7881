// Which file formats go with which names, in one place.
#ifndef BRENVO_AUDIO_FILE_FORMATS_H
#define BRENVO_AUDIO_FILE_FORMATS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brenvo::audio {

// True for names ending ".raw" or ".pcm" (any case): raw 16-bit PCM.
bool has_raw_extension(const std::string& path);

// The libsndfile format (container | encoding) a decoded output named path
// is written in: WAV for ".wav", and FLAC, AIFF, AU or Ogg Vorbis for their
// usual endings (any case), 16-bit where there is a choice; 0 (raw 16-bit
// PCM) for ".raw", ".pcm" and a name without an ending ("out", "-",
// "/dev/stdout"); -1 for any other ending (".mp3", ".txt"), which would be a
// name that lies about what the file holds.
int format_for_name(const std::string& path);

// Why no output can be named path ("x.mp3: cannot write .mp3 files: ..."),
// for a name whose format_for_name is -1.
std::string unknown_ending_message(const std::string& path);

// The container an audio file starting with these bytes is in, with its
// article ("a WAV", "a FLAC", "an AIFF", "an AU", "an Ogg"), by its first 12
// bytes; nullptr for none.
const char* audio_container(const std::uint8_t* bytes, std::size_t n);

// The endings above and the raw ones, lower case with the dot (".wav"): the
// names taken for audio when a folder of recordings is searched.
std::vector<std::string> audio_extensions();

}  // namespace brenvo::audio

#endif
