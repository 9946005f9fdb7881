// Audio read from a file, a pipe or standard input: anything libsndfile
// reads (WAV, FLAC, AIFF, Ogg/Vorbis, ...) at any rate and channel count, or
// raw 16-bit PCM at 8 kHz in host byte order. Samples come out as floats,
// interleaved, full scale +-1.
#ifndef BRENVO_AUDIO_SOUND_INPUT_H
#define BRENVO_AUDIO_SOUND_INPUT_H

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "input_file.h"
#include "pipe_reader.h"

namespace brenvo::audio {

struct InputInfo {
    std::string name;          // the path, or "standard input"
    int rate = 8000;           // Hz
    int channels = 1;
    std::int64_t frames = -1;  // length in frames (samples per channel); -1 when unknown (a pipe)
    int format = 0;            // libsndfile format (container | encoding); 0 for raw 16-bit PCM
};

class SoundInput {
public:
    // Samples (over all channels) read at once at most.
    static constexpr std::size_t kReadSamples = 1 << 16;

    // raw: read as raw 16-bit PCM at 8 kHz. Throws Error naming the file and
    // the reason when it cannot be opened or read as audio, or its header
    // states a sample rate outside kMinRate to kMaxRate.
    SoundInput(const std::string& path, bool raw);
    ~SoundInput();
    SoundInput(const SoundInput&) = delete;
    SoundInput& operator=(const SoundInput&) = delete;

    const InputInfo& info() const { return info_; }
    const InputFile& file() const { return file_; }

    // The frames a WAV, AIFF or AU file's header promises when that is more
    // than the file holds (which is info().frames); else -1.
    std::int64_t promised_frames() const { return promised_frames_; }

    // Reads up to max_frames frames into interleaved (resized to what was
    // read); returns the frame count, 0 at the end. Throws Error on a read
    // error and on raw input that ends in half a sample.
    std::size_t read(std::vector<float>& interleaved, std::size_t max_frames);

private:
    std::size_t read_raw(std::vector<float>& interleaved, std::size_t max_frames);

    InputFile file_;
    InputInfo info_;
    std::unique_ptr<PipeReader> pipe_;
    SNDFILE* sndfile_ = nullptr;  // nullptr for raw input
    std::int64_t promised_frames_ = -1;
    std::vector<std::int16_t> raw_block_;
};

}  // namespace brenvo::audio

#endif
