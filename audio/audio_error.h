// The one exception type of the audio layer. Its message names what failed
// (usually a file) and why, ready to show to a user.
#ifndef BRENVO_AUDIO_AUDIO_ERROR_H
#define BRENVO_AUDIO_AUDIO_ERROR_H

#include <new>
#include <stdexcept>
#include <string>

namespace brenvo::audio {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// No memory for a codec object. A std::bad_alloc, so that callers which
// handle running out of memory (the Python binding raises MemoryError) treat
// it as such; nothing has been written when it is thrown.
class OutOfMemory : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "out of memory: cannot create a codec object"; }
};

// "name: reason" with reason from errno value error.
Error system_error(const std::string& name, int error);

}  // namespace brenvo::audio

#endif
