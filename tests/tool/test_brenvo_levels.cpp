// The level of everything the brenvo tool writes: roundtrip in every format
// libsndfile writes at 8 kHz mono (the output takes the input's format) and
// decode in every format its output names choose. A float file holds the
// 16-bit value / 32768, so the 16-, 24- and 32-bit and the float encodings
// must give the samples of 16-bit WAV exactly, and the others the same level.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "brenvo_fixture.h"
#include "run_tool.h"

using namespace tool_test;

namespace {

// Samples read as libsndfile's normalised doubles: integer formats divided
// by full scale, float formats as stored.
struct Decoded {
    int format = 0;
    int rate = 0;
    std::vector<double> samples;
};

bool read_normalised(const std::string& path, Decoded& out) {
    SF_INFO info = {};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (f == nullptr) return false;
    out.format = info.format;
    out.rate = info.samplerate;
    out.samples.assign(static_cast<std::size_t>(info.frames) * info.channels, 0.0);
    const sf_count_t got = sf_readf_double(f, out.samples.data(), info.frames);
    sf_close(f);
    return got == info.frames && info.channels == 1;
}

double level_db(const std::vector<double>& x) {
    double sum = 0;
    for (double v : x) sum += v * v;
    return 10 * std::log10(sum / static_cast<double>(x.size()) + 1e-30);
}

double peak(const std::vector<double>& x) {
    double p = 0;
    for (double v : x) p = std::max(p, std::fabs(v));
    return p;
}

// Encodings that hold every 16-bit value exactly; the others (8-bit, the
// companded and ADPCM ones, the perceptual coders) keep only the level.
bool exact_for_16_bits(int subtype) {
    switch (subtype) {
        case SF_FORMAT_PCM_16: case SF_FORMAT_PCM_24: case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT: case SF_FORMAT_DOUBLE:
            return true;
        default:
            return false;
    }
}

struct Format {
    int format;
    std::string name;       // for messages: "WAV (Microsoft) / 32 bit float"
    std::string extension;  // libsndfile's own for the container
};

// Every container and encoding libsndfile writes at 8 kHz mono, except its
// headerless raw (which the tool reads only as its own 16-bit raw PCM) and
// SD2 (whose header is in a resource fork, out of reach of the descriptor
// the tool reads through).
std::vector<Format> writable_formats() {
    int majors = 0, subtypes = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &majors, sizeof majors);
    sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE_COUNT, &subtypes, sizeof subtypes);
    std::vector<Format> all;
    for (int m = 0; m < majors; m++) {
        SF_FORMAT_INFO major = {};
        major.format = m;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &major, sizeof major);
        if (major.format == SF_FORMAT_RAW || major.format == SF_FORMAT_SD2) continue;
        for (int s = 0; s < subtypes; s++) {
            SF_FORMAT_INFO subtype = {};
            subtype.format = s;
            sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE, &subtype, sizeof subtype);
            SF_INFO info = {};
            info.samplerate = 8000;
            info.channels = 1;
            info.format = major.format | subtype.format;
            if (sf_format_check(&info))
                all.push_back({info.format, std::string(major.name) + " / " + subtype.name, major.extension});
        }
    }
    return all;
}

// Writes 16-bit samples as path in format, at 8 kHz mono, exactly where
// the format can hold them (a float file gets s / 32768); false when
// libsndfile fails.
bool write_as(const std::string& path, int format, const std::vector<short>& samples) {
    SF_INFO info = {};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (f == nullptr) return false;
    sf_command(f, SFC_SET_SCALE_INT_FLOAT_WRITE, nullptr, SF_TRUE);
    const sf_count_t n = static_cast<sf_count_t>(samples.size());
    const bool ok = sf_writef_short(f, samples.data(), n) == n;
    return sf_close(f) == 0 && ok;
}

void expect_same_samples(const std::string& what, const Decoded& got, const std::vector<double>& expected) {
    ASSERT_EQ(got.samples.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); i++)
        ASSERT_EQ(got.samples[i], expected[i]) << what << ": sample " << i;
}

}  // namespace

TEST_F(BrenvoTest, RoundtripKeepsTheLevelInEveryFormat) {
    TempDir dir;
    Audio pcm;
    Decoded speech, reference;
    ASSERT_TRUE(read_audio(input("speech.wav"), pcm));
    ASSERT_TRUE(read_normalised(input("speech.wav"), speech));
    ASSERT_EQ(brenvo({"roundtrip", "-q", input("speech.wav"), dir.path("reference.wav")}).exit_code, 0);
    ASSERT_TRUE(read_normalised(dir.path("reference.wav"), reference));
    // What the channel does to the level of this recording.
    const double gain_db = level_db(reference.samples) - level_db(speech.samples);
    ASSERT_LT(std::fabs(gain_db), 3.0);

    int tried = 0;
    for (const Format& f : writable_formats()) {
        const std::string in = dir.path("in." + f.extension), out = dir.path("out." + f.extension);
        Decoded given;
        // libsndfile lists some encodings it then fails to write (DWVW), and
        // a container without a field for the rate reads back at another
        // (XI: 44.1 kHz), which is other audio.
        if (!write_as(in, f.format, pcm.samples) || !read_normalised(in, given)) continue;
        if (given.rate != 8000) continue;
        tried++;
        const ToolRun run = brenvo({"roundtrip", "-q", in, out});
        ASSERT_EQ(run.exit_code, 0) << f.name << ": " << run.err;
        Decoded got;
        ASSERT_TRUE(read_normalised(out, got)) << f.name;
        const int kind = SF_FORMAT_TYPEMASK | SF_FORMAT_SUBMASK;  // byte order aside
        EXPECT_EQ(got.format & kind, f.format & kind) << f.name << ": written in another format";
        if (exact_for_16_bits(f.format & SF_FORMAT_SUBMASK)) {
            expect_same_samples(f.name, got, reference.samples);
        } else {
            // The format's own coding changes the level a little, before and
            // after the channel (and block-coded ones pad the length).
            EXPECT_NEAR(level_db(got.samples), level_db(given.samples) + gain_db, 1.5) << f.name;
            EXPECT_LE(peak(got.samples), 1.0) << f.name;
        }
    }
    // WAV alone has 16 encodings here; far fewer means the listing failed.
    EXPECT_GE(tried, 40);
}

TEST_F(BrenvoTest, DecodeKeepsTheLevelInEveryFormatItWrites) {
    TempDir dir;
    ASSERT_EQ(brenvo({"decode", "-q", input("speech.frames"), dir.path("reference.raw")}).exit_code, 0);
    const std::vector<unsigned char> raw = file_bytes(dir.path("reference.raw"));
    std::vector<double> reference(raw.size() / 2);
    for (std::size_t i = 0; i < reference.size(); i++) {
        short s;
        std::memcpy(&s, raw.data() + 2 * i, 2);
        reference[i] = s / 32768.0;
    }
    for (const char* ending : {"wav", "flac", "aiff", "aif", "au", "ogg", "oga"}) {
        const std::string out = dir.path(std::string("out.") + ending);
        const ToolRun run = brenvo({"decode", "-q", input("speech.frames"), out});
        ASSERT_EQ(run.exit_code, 0) << ending << ": " << run.err;
        Decoded got;
        ASSERT_TRUE(read_normalised(out, got)) << ending;
        if ((got.format & SF_FORMAT_SUBMASK) != SF_FORMAT_VORBIS) {
            expect_same_samples(ending, got, reference);
        } else {
            EXPECT_NEAR(level_db(got.samples), level_db(reference), 1.0) << ending;
            EXPECT_LE(peak(got.samples), 1.0) << ending;
        }
    }
}
