// Mono 16-bit audio written to a file, a pipe or standard output: raw PCM in
// host byte order, or a libsndfile format (WAV, FLAC, ...). Written whole or
// not at all, like every output (data_output.h).
#ifndef BRENVO_AUDIO_SOUND_OUTPUT_H
#define BRENVO_AUDIO_SOUND_OUTPUT_H

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "data_output.h"
#include "memory_file.h"

namespace brenvo::audio {

class SoundOutput {
public:
    // format: a libsndfile format (container | encoding), 0 for raw PCM.
    // Throws Error when the file cannot be made (existing: as DataOutput's)
    // or libsndfile refuses the format.
    SoundOutput(const std::string& path, int format, int rate,
                fileio::Existing existing = fileio::Existing::Replace);
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    void write(const std::int16_t* samples, std::size_t n);
    void commit();

private:
    DataOutput data_;
    std::unique_ptr<MemoryFile> memory_;  // where libsndfile writes when data_ is a pipe
    SNDFILE* sndfile_ = nullptr;          // nullptr for raw PCM
};

}  // namespace brenvo::audio

#endif
