/*
 * Maps file names to libsndfile formats by their ending, and recognizes audio files by their first
 * bytes. One table, kFormats, feeds the format lookup, the list of extensions and the refusal
 * message, so a new row reaches all three. Raw PCM has no row there: it is format 0, with its
 * endings in a separate list.
 */
#include "file_formats.h"

#include <sndfile.h>
#include <strings.h>

#include <cstring>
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
    // The size test has to come first: for a shorter s, s.size() - n would wrap around and the
    // pointer would leave the string.
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, ending) == 0;
}

// unknown_ending_message spells these out in its text, so a change here needs one there.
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

// The ending of the last part of path, from its last dot ("" for none; a
// leading dot starts a hidden name, not an ending).
std::string ending(const std::string& path) {
    // Without a slash, rfind gives npos and npos + 1 wraps to 0, so the whole path is the name.
    // "rec.d/out" is cut to "out", which has no ending.
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
}

int format_for_name(const std::string& path) {
    for (const Named& n : kFormats)
        if (ends_with(path, n.extension)) return n.format;
    // "take" gives 0, but "take.v2" gives -1, as whatever follows the last dot counts as an
    // ending.
    return ending(path).empty() || has_raw_extension(path) ? 0 : -1;
}

std::string unknown_ending_message(const std::string& path) {
    std::string known;
    for (const Named& n : kFormats) known += std::string(known.empty() ? "" : " ") + n.extension;
    return path + ": cannot write " + ending(path) + " files: audio is written as " + known +
           ", and as raw PCM for .raw, .pcm or no ending";
}

const char* audio_container(const std::uint8_t* bytes, std::size_t n) {
    struct Magic {
        const char* first;  // bytes 0 to 3
        const char* form;   // bytes 8 to 11, or nullptr
        const char* container;
    };
    static const Magic kMagic[] = {
        {"RIFF", "WAVE", "a WAV"},   {"RIFX", "WAVE", "a WAV"},    {"RF64", "WAVE", "a WAV"},
        {"FORM", "AIFF", "an AIFF"}, {"FORM", "AIFC", "an AIFF"},  {"fLaC", nullptr, "a FLAC"},
        {".snd", nullptr, "an AU"},  {"OggS", nullptr, "an Ogg"},
    };
    for (const Magic& m : kMagic) {
        // The length is tested before any comparison, so a short or empty block is not read past
        // its end.
        if (n < (m.form != nullptr ? 12u : 4u) || std::memcmp(bytes, m.first, 4) != 0) continue;
        // A mismatch here moves on to the next row, since several rows share their first four
        // bytes: "FORM" with "AIFC" fails the AIFF row and matches the one after it.
        if (m.form == nullptr || std::memcmp(bytes + 8, m.form, 4) == 0) return m.container;
    }
    return nullptr;
}

}  // namespace brenvo::audio
