// 16-bit PCM WAV files at 8 kHz, mono or stereo, written whole or not at
// all (fileio's OutputFile). Data beyond what a RIFF size field holds
// (4 GiB) makes an RF64 file instead, which libsndfile and sox read.
#ifndef BRENVO_TOOL_WAV_WRITER_H
#define BRENVO_TOOL_WAV_WRITER_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "output_file.h"

namespace brenvo_tool {

class WavWriter {
public:
    // Opens path for `frames` frames of `channels` 16-bit samples at 8 kHz
    // and writes the header; false with error() set.
    bool open(const std::string& path, int channels, std::uint64_t frames);
    // Interleaved samples in host order; false with error() set.
    bool write(const std::int16_t* samples, std::size_t count);
    // Checks that exactly the frames promised were written, then commits.
    bool commit();

    const std::string& error() const { return error_; }

private:
    bool fail(const char* what);

    brenvo::fileio::OutputFile file_;
    std::FILE* stream_ = nullptr;
    std::string path_;
    std::uint64_t expected_ = 0, written_ = 0;
    std::string error_;
};

}  // namespace brenvo_tool

#endif
