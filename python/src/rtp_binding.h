// What the RTP parts of the extension module share: the Status enum, the
// parsed Packet, an owner for the layer's objects and the checks of whole
// numbers given as settings.
#ifndef BRENVO_PYTHON_RTP_BINDING_H
#define BRENVO_PYTHON_RTP_BINDING_H

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <utility>

#include "brenvo_rtp.h"

namespace brenvo_python::rtp {

// What became of a packet (brenvo.rtp.Status): the C layer's codes for
// well-formed, malformed and played packets. The refusals (1-19) are
// exceptions instead, and NOT_READY and END are a pull returning None.
enum class Status : int {
    OK = BRENVO_RTP_OK,
    SHORT_HEADER = BRENVO_RTP_SHORT_HEADER,
    BAD_VERSION = BRENVO_RTP_BAD_VERSION,
    SHORT_CSRC_LIST = BRENVO_RTP_SHORT_CSRC_LIST,
    SHORT_EXTENSION = BRENVO_RTP_SHORT_EXTENSION,
    EXTENSION_OVERRUN = BRENVO_RTP_EXTENSION_OVERRUN,
    ZERO_PADDING = BRENVO_RTP_ZERO_PADDING,
    PADDING_OVERRUN = BRENVO_RTP_PADDING_OVERRUN,
    BAD_PAYLOAD_LENGTH = BRENVO_RTP_BAD_PAYLOAD_LENGTH,
    TOO_MANY_FRAMES = BRENVO_RTP_TOO_MANY_FRAMES,
    RTCP = BRENVO_RTP_RTCP,
    OTHER_PAYLOAD_TYPE = BRENVO_RTP_OTHER_PAYLOAD_TYPE,
    DUPLICATE = BRENVO_RTP_DUPLICATE,
    LATE = BRENVO_RTP_LATE,
    SEQUENCE_JUMP = BRENVO_RTP_SEQUENCE_JUMP,
    OVERFLOW = BRENVO_RTP_OVERFLOW
};

// One packet as parse() read it: its bytes (kept, so the frames are slices
// of them), the payload type it was read for, the status and the fields.
struct Packet {
    pybind11::bytes data;
    int payload_type_read;
    int status;
    BrenvoRtpPacket fields;
};

// Reads data (bytes-like; `what` names the call in the messages) as a
// packet of the payload type.
Packet parse_packet(const pybind11::object& data, int payload_type, const char* what);

// A whole number from lo to hi: TypeError for anything else (floats and
// bools included), ValueError outside the range; `name` names it.
long long whole_number(const pybind11::handle& value, const char* name, long long lo, long long hi);

// An object of the RTP layer (a Packetizer or a PlayoutBuffer of
// brenvo_rtp.hpp) that Python can close. Its calls hold the GIL throughout
// (they take well under a microsecond), which keeps one object's calls
// from overlapping whichever threads make them.
template <class T>
class Closable {
public:
    Closable(const char* kind, T object) : kind_(kind), object_(std::move(object)) {}

    // The object; ValueError once closed.
    T& get() {
        if (!object_) throw pybind11::value_error(std::string(kind_) + " is closed");
        return *object_;
    }
    void close() { object_.reset(); }
    bool closed() const { return !object_; }
    const char* kind() const { return kind_; }

private:
    const char* kind_;
    std::optional<T> object_;
};

// close(), closed and the context manager, as the codec objects have them.
template <class C>
void bind_closable_methods(pybind11::class_<C>& cls) {
    cls.def(
           "close", [](C& self) { self.close(); },
           "Releases the object. Further calls raise ValueError; closing again does nothing.")
        .def_property_readonly(
            "closed", [](const C& self) { return self.closed(); }, "True once close() was called.")
        .def(
            "__enter__", [](C& self) -> C& { return self; }, pybind11::return_value_policy::reference)
        .def("__exit__", [](C& self, const pybind11::args&) { self.close(); });
}

}  // namespace brenvo_python::rtp

#endif
