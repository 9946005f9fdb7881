// Which file formats go with which names, in one place.
#ifndef BRENVO_AUDIO_FILE_FORMATS_H
#define BRENVO_AUDIO_FILE_FORMATS_H

#include <string>

namespace brenvo::audio {

// True for names ending ".raw" or ".pcm" (any case): raw 16-bit PCM.
bool has_raw_extension(const std::string& path);

// The libsndfile format (container | encoding) a decoded output named path
// is written in: WAV for ".wav", and FLAC, AIFF, AU or Ogg Vorbis for their
// usual endings (any case), all 16-bit where there is a choice; 0 (raw
// 16-bit PCM) for any other name.
int format_for_name(const std::string& path);

// The usual ending of files in a libsndfile format (".wav"), ".raw" for 0.
std::string extension_of_format(int format);

// A short description such as "WAV 16-bit PCM", for messages.
std::string describe_format(int format);

}  // namespace brenvo::audio

#endif
