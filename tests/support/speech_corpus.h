// The real-speech recordings the tests and benchmarks run on: Debian's
// codec2-examples, 8 kHz 16-bit little-endian mono raw files.
#ifndef BRENVO_TEST_SPEECH_CORPUS_H
#define BRENVO_TEST_SPEECH_CORPUS_H

#include <string>
#include <vector>

namespace brenvo_test {

// Base names (without .raw) of the speech recordings, in a fixed order.
const std::vector<std::string>& speech_file_names();

// Full path of a recording, from BRENVO_SPEECH_DIR.
std::string speech_path(const std::string& name);

// Reads a whole file; false if it cannot be read.
bool read_file(const std::string& path, std::vector<unsigned char>& bytes);

// Reads a recording as 16-bit samples (a trailing odd byte is dropped);
// false if it cannot be read.
bool read_speech(const std::string& name, std::vector<short>& samples);

// Empty when every recording can be read; otherwise which one cannot and the
// package that brings them.
std::string missing_speech();

// Whether the environment says this is a CI run (CI set, and not to "false"
// or "0").
bool running_in_ci();

// Every recording, each cut to whole 80-sample frames, back to back; false
// (with the missing path on stderr) if one cannot be read.
bool read_corpus(std::vector<short>& samples);

}  // namespace brenvo_test

#endif
