// The capture layer's one exception: its message names the file and the
// reason, ready to show to a user.
#ifndef BRENVO_CAPTURE_CAPTURE_ERROR_H
#define BRENVO_CAPTURE_CAPTURE_ERROR_H

#include <stdexcept>

namespace brenvo::capture {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace brenvo::capture

#endif
