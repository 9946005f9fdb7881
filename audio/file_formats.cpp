#include "file_formats.h"

#include <sndfile.h>
#include <strings.h>

namespace brenvo::audio {

namespace {

struct Named {
    const char* extension;
    int format;
};

// The first entry of a container gives its usual ending.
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

// libsndfile's name of a container or an encoding ("WAV (Microsoft)").
std::string format_info_name(int format) {
    SF_FORMAT_INFO info = {};
    info.format = format;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || info.name == nullptr) return "";
    return info.name;
}

}  // namespace

bool has_raw_extension(const std::string& path) { return ends_with(path, ".raw") || ends_with(path, ".pcm"); }

int format_for_name(const std::string& path) {
    for (const Named& n : kFormats)
        if (ends_with(path, n.extension)) return n.format;
    return 0;
}

std::string extension_of_format(int format) {
    if (format == 0) return ".raw";
    for (const Named& n : kFormats)
        if ((n.format & SF_FORMAT_TYPEMASK) == (format & SF_FORMAT_TYPEMASK)) return n.extension;
    SF_FORMAT_INFO info = {};
    info.format = format & SF_FORMAT_TYPEMASK;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.extension != nullptr)
        return std::string(".") + info.extension;
    return ".audio";
}

std::string describe_format(int format) {
    if (format == 0) return "raw 16-bit PCM";
    const std::string container = format_info_name(format & SF_FORMAT_TYPEMASK);
    const std::string encoding = format_info_name(format & SF_FORMAT_SUBMASK);
    return container.empty() ? "audio" : encoding.empty() ? container : container + " " + encoding;
}

}  // namespace brenvo::audio
