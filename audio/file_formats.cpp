#include "file_formats.h"

#include <sndfile.h>
#include <strings.h>

namespace brenvo::audio {

namespace {

struct Named {
    const char* extension;
    int format;
};

const Named kFormats[] = {
    {".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    {".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
    {".aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
    {".aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
    {".au", SF_FORMAT_AU | SF_FORMAT_PCM_16},
    {".ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    {".oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
};

bool ends_with(const std::string& s, const char* ending) {
    const std::size_t n = std::char_traits<char>::length(ending);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, ending) == 0;
}

}  // namespace

bool has_raw_extension(const std::string& path) { return ends_with(path, ".raw") || ends_with(path, ".pcm"); }

int format_for_name(const std::string& path) {
    for (const Named& n : kFormats)
        if (ends_with(path, n.extension)) return n.format;
    return 0;
}

}  // namespace brenvo::audio
