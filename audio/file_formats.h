// Which file formats go with which names, in one place.
#ifndef BRENVO_AUDIO_FILE_FORMATS_H
#define BRENVO_AUDIO_FILE_FORMATS_H

#include <string>
#include <vector>

namespace brenvo::audio {

// True for names ending ".raw" or ".pcm" (any case): raw 16-bit PCM.
bool has_raw_extension(const std::string& path);

// The libsndfile format (container | encoding) a decoded output named path
// is written in: WAV for ".wav", and FLAC, AIFF, AU or Ogg Vorbis for their
// usual endings (any case), 16-bit where there is a choice; 0 (raw 16-bit
// PCM) for any other name.
int format_for_name(const std::string& path);

// The endings above and the raw ones, lower case with the dot (".wav"): the
// names taken for audio when a folder of recordings is searched.
std::vector<std::string> audio_extensions();

}  // namespace brenvo::audio

#endif
