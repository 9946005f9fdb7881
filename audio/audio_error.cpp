#include "audio_error.h"

#include <cstring>

namespace brenvo::audio {

Error system_error(const std::string& name, int error) {
    // strerror_r: strerror's buffer is shared between threads.
    char buf[256];
    const char* text = strerror_r(error, buf, sizeof buf);
    return Error(name + ": " + text);
}

}  // namespace brenvo::audio
