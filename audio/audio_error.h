// The one exception type of the audio layer. Its message names what failed
// (usually a file) and why, ready to show to a user.
#ifndef BRENVO_AUDIO_AUDIO_ERROR_H
#define BRENVO_AUDIO_AUDIO_ERROR_H

#include <stdexcept>
#include <string>

namespace brenvo::audio {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "name: reason" with reason from errno value error.
Error system_error(const std::string& name, int error);

}  // namespace brenvo::audio

#endif
