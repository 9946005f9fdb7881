// The audio layer: the codec on real audio, in memory and on files.
//
// Audio of any rate and channel count is down-mixed to mono and resampled
// to 8 kHz (libsoxr) before it is coded; decoded audio can be resampled to
// any rate. Files are read and written with libsndfile (WAV, FLAC, AIFF,
// Ogg/Vorbis, ...) or as raw 16-bit PCM in host byte order; "-" is standard
// input or output. An output file is written whole or not at all.
//
// Nothing here prints or exits: failures throw brenvo::audio::Error with a
// message that names the file and the reason. Every function may be called
// from any number of threads at once; each call codes on its own codec
// objects.
#ifndef BRENVO_AUDIO_BRENVO_AUDIO_H
#define BRENVO_AUDIO_BRENVO_AUDIO_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio_error.h"
#include "loss_model.h"
#include "sound_input.h"

namespace brenvo::audio {

// ---- Options and progress.

// strict, in each: an input file that holds less than its header promises,
// or that was cut while it was read, throws Error and is not written (else
// it is coded as far as it goes and FileReport says what is missing).
// no_clobber, in each: an existing regular output file is never replaced,
// not even by one that appears while the input is coded (Error "File
// exists"). A read-only one never is, whatever this says.

struct EncodeOptions {
    bool raw_input = false;  // raw 16-bit PCM at 8 kHz (also for names ending .raw or .pcm)
    bool strict = false;
    bool no_clobber = false;
};

struct DecodeOptions {
    int format = -1;    // libsndfile format of the output, 0 for raw PCM, -1: by the output's name
    int rate = 8000;    // of the output, Hz
    bool align = false; // drop the codec delay
    bool strict = false;
    // The input is frames even when it starts as an audio file does (else
    // such an input is refused: it was meant for encoding).
    bool any_start = false;
    bool no_clobber = false;
};

struct RoundtripOptions {
    LossSettings loss;
    bool align = true;       // take the codec delay out (else the output is late by it)
    bool raw_input = false;  // files only
    bool strict = false;
    bool no_clobber = false;
};

// What was coded.
struct FileReport {
    InputInfo input;          // of the input file (decode: 8 kHz mono, frames in samples)
    std::uint64_t frames = 0; // codec frames
    std::uint64_t lost = 0;   // of them, lost in the channel
    std::uint64_t read = 0;   // input frames read (decode: samples at 8 kHz)
    // When the input held less than was promised: the frames (as read) its
    // header promised, or that it held when it was opened; else -1.
    std::int64_t promised = -1;
    bool promised_by_header = false;  // the header promised, not the file's size
};

// Optional calls from the coding thread: started once a file input is open,
// progressed after each block with the input frames done so far (decode:
// samples at 8 kHz). An exception thrown from either stops the call and
// propagates; a file output is then not written.
struct Observer {
    std::function<void(const InputInfo&)> started;
    std::function<void(std::uint64_t frames_done)> progressed;
};

// ---- In memory. Samples are interleaved; frames counts samples per channel.
// The input goes through in the same blocks as a file's, so a call gives the
// samples that the file function gives for the same audio.

// Encodes to 10-byte frames; a last partial frame is padded with silence.
std::vector<std::uint8_t> encode(const std::int16_t* samples, std::size_t frames, int channels, int rate,
                                 const Observer& observer = {});
std::vector<std::uint8_t> encode(const float* samples, std::size_t frames, int channels, int rate,
                                 const Observer& observer = {});

// Decodes whole 10-byte frames (ten zero bytes: a lost frame) to mono at
// rate; with align, the first 40 samples at 8 kHz (the codec delay) are
// dropped. Throws Error when bytes is not a whole number of frames.
std::vector<std::int16_t> decode(const std::uint8_t* frames, std::size_t bytes, int rate = 8000,
                                 bool align = false, const Observer& observer = {});

// A telephone channel: encode, lose frames as options.loss says, decode,
// resample back. Mono at the input's rate and exactly as long as the input.
std::vector<std::int16_t> roundtrip(const std::int16_t* samples, std::size_t frames, int channels, int rate,
                                    const RoundtripOptions& options = {}, const Observer& observer = {});
std::vector<float> roundtrip(const float* samples, std::size_t frames, int channels, int rate,
                             const RoundtripOptions& options = {}, const Observer& observer = {});

// ---- Files.

// An input with nothing in it, an input that is the output file (by any
// name, "-" included), a header stating a sample rate outside kMinRate to
// kMaxRate (rate_conversion.h), a decoder input that ends in a partial frame
// or starts as an audio file does, a decoder output whose name ends in
// something that is no format written here (".mp3"), and every failure to
// read or write throw Error; no memory for the codec objects throws
// OutOfMemory. The output then is not written (a regular file is left as it
// was).
FileReport encode_file(const std::string& in, const std::string& out, const EncodeOptions& options = {},
                       const Observer& observer = {});
FileReport decode_file(const std::string& in, const std::string& out, const DecodeOptions& options = {},
                       const Observer& observer = {});
// The output is in the input's format (raw input: raw output), mono, at the
// input's rate, as long as the input and (with options.align) aligned with it.
FileReport roundtrip_file(const std::string& in, const std::string& out, const RoundtripOptions& options = {},
                          const Observer& observer = {});

// What reading the input for the codec converts, such as "44100 Hz, 2
// channels, down-mixed to mono and resampled to 8000 Hz"; empty for 8 kHz
// mono.
std::string describe_conversion(const InputInfo& input);

// What is missing from a file's input, naming it: "x.wav: cut short: its
// header promises 400000 samples (50.0 s), the file holds 16000 (2.0 s)"; empty
// when nothing is.
std::string describe_shortfall(const FileReport& report);

}  // namespace brenvo::audio

#endif
