/*
 * Picks a libsndfile format by the ending of a file name, ignoring case. The lookup and the list
 * of extensions read the same tables, so an entry added to one of them takes effect in both.
 */
#include "file_formats.h"

#include <sndfile.h>
#include <strings.h>

#include <iterator>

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
    // The length test keeps the pointer inside the string. Comparing the full ending, dot
    // included, means that "x.aiff" does not match ".aif", so the order of the table does not
    // matter.
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, ending) == 0;
}

const char* const kRawExtensions[] = {".raw", ".pcm"};

}  // namespace

bool has_raw_extension(const std::string& path) {
    for (const char* e : kRawExtensions)
        if (ends_with(path, e)) return true;
    return false;
}

std::vector<std::string> audio_extensions() {
    std::vector<std::string> all(std::begin(kRawExtensions), std::end(kRawExtensions));
    for (const Named& n : kFormats) all.push_back(n.extension);
    return all;
}

int format_for_name(const std::string& path) {
    for (const Named& n : kFormats)
        if (ends_with(path, n.extension)) return n.format;
    // Raw extensions end up here too, as they are not in kFormats.
    return 0;
}

}  // namespace brenvo::audio
