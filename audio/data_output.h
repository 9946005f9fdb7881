// An output file of bytes (frames, raw PCM, or an encoded audio file) that
// is written whole or not at all (see fileio/output_file.h), with failures
// thrown as Error naming the file and the reason.
#ifndef BRENVO_AUDIO_DATA_OUTPUT_H
#define BRENVO_AUDIO_DATA_OUTPUT_H

#include <cstddef>
#include <cstdio>
#include <string>

#include "output_file.h"

namespace brenvo::audio {

class DataOutput {
public:
    // "-" is standard output. An existing regular file at path is refused
    // with Keep (Error "File exists"), and whenever it is read-only.
    explicit DataOutput(const std::string& path, fileio::Existing existing = fileio::Existing::Replace);
    DataOutput(const DataOutput&) = delete;
    DataOutput& operator=(const DataOutput&) = delete;

    const std::string& name() const { return name_; }
    int fd() const { return file_.fd(); }

    // True when the output is a regular file written from its start, which
    // an audio file's header can be rewritten in once the length is known.
    bool rewritable() const;

    void write(const void* data, std::size_t n);

    // Flushes, closes and renames into place. Until then (and if this
    // throws) an existing output of that name is untouched.
    void commit();

private:
    std::string name_;
    fileio::OutputFile file_;
    std::FILE* stream_ = nullptr;
};

}  // namespace brenvo::audio

#endif
