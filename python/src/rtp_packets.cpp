// brenvo.rtp's packets: parse (the depacketizer) and its Packet, the
// Packetizer, and the Status of a packet.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "binding.h"
#include "brenvo_rtp.hpp"
#include "byte_view.h"
#include "rtp_binding.h"

namespace py = pybind11;

namespace brenvo_python::rtp {

long long whole_number(const py::handle& value, const char* name, long long lo, long long hi) {
    if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr()))
        throw py::type_error(std::string(name) + " must be a whole number, not " + std::string(py::repr(value)));
    const auto index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!index) throw py::error_already_set();
    int overflow = 0;
    const long long number = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
    if (number == -1 && PyErr_Occurred()) throw py::error_already_set();
    if (overflow != 0 || number < lo || number > hi)
        throw py::value_error(std::string(name) + " must be from " + std::to_string(lo) + " to " + std::to_string(hi) +
                              ", not " + std::string(py::str(index)));
    return number;
}

Packet parse_packet(const py::object& data, int payload_type, const char* what) {
    Packet packet;
    if (PyBytes_CheckExact(data.ptr())) {
        packet.data = py::reinterpret_borrow<py::bytes>(data);
    } else {
        const ByteView bytes(data, what);
        packet.data = py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    packet.payload_type_read = payload_type;
    const char* p = PyBytes_AS_STRING(packet.data.ptr());
    packet.status =
        Brenvo_rtp_parse(reinterpret_cast<const unsigned char*>(p),
                         static_cast<std::size_t>(PyBytes_GET_SIZE(packet.data.ptr())), payload_type, &packet.fields);
    return packet;
}

namespace {

// Bytes [offset, offset + size) of the packet.
py::bytes slice(const Packet& packet, std::size_t offset, std::size_t size) {
    return py::bytes(PyBytes_AS_STRING(packet.data.ptr()) + offset, size);
}

py::list speech_frames(const Packet& packet) {
    py::list frames;
    for (int i = 0; i < packet.fields.speech_frames; i++)
        frames.append(slice(packet, packet.fields.payload_offset + BRENVO_FRAME_BYTES * static_cast<std::size_t>(i),
                            BRENVO_FRAME_BYTES));
    return frames;
}

py::object sid_frame(const Packet& packet) {
    if (!packet.fields.sid) return py::none();
    return slice(
        packet,
        packet.fields.payload_offset + BRENVO_FRAME_BYTES * static_cast<std::size_t>(packet.fields.speech_frames),
        BRENVO_RTP_SID_BYTES);
}

std::string status_name(int status) { return std::string(py::str(py::cast(static_cast<Status>(status)).attr("name"))); }

std::string packet_repr(const Packet& packet) {
    const BrenvoRtpPacket& f = packet.fields;
    std::string text = "<brenvo.rtp.Packet " + status_name(packet.status);
    if (packet.status == BRENVO_RTP_OK || packet.status == BRENVO_RTP_OTHER_PAYLOAD_TYPE) {
        char ssrc[16];
        std::snprintf(ssrc, sizeof ssrc, "%08x", static_cast<unsigned>(f.ssrc));
        text += ": payload type " + std::to_string(f.payload_type) + ", sequence " + std::to_string(f.sequence) +
                ", timestamp " + std::to_string(f.timestamp) + ", SSRC 0x" + ssrc + (f.marker ? ", M" : "");
        if (packet.status == BRENVO_RTP_OK)
            text += ", " + std::to_string(f.speech_frames) + " speech frame" + (f.speech_frames == 1 ? "" : "s") +
                    (f.sid ? " and a SID frame" : "");
    } else {
        text += std::string(": ") + Brenvo_rtp_status_text(packet.status);
    }
    return text + ">";
}

void bind_status(py::module_& m) {
    py::enum_<Status> status(m, "Status", R"(What became of a packet: parse() reading it, or PlayoutBuffer.push().

OK: well-formed, of the payload type (parse), or its frames are in the
    buffer (push).
Malformed (the .malformed property): SHORT_HEADER, BAD_VERSION,
    SHORT_CSRC_LIST, SHORT_EXTENSION, EXTENSION_OVERRUN, ZERO_PADDING,
    PADDING_OVERRUN, BAD_PAYLOAD_LENGTH (a payload of neither 10 n nor
    10 n + 2 bytes), TOO_MANY_FRAMES (more than 200 ms).
Well-formed but not played: RTCP, OTHER_PAYLOAD_TYPE, and from push only
    DUPLICATE, LATE (frames that came after their playout, played as
    lost), SEQUENCE_JUMP (held back until the next packet confirms it),
    OVERFLOW (frames beyond what the buffer holds: pull is not called).
.text says it in a few words.)");
    for (auto [name, value] :
         std::initializer_list<std::pair<const char*, Status>>{{"OK", Status::OK},
                                                               {"SHORT_HEADER", Status::SHORT_HEADER},
                                                               {"BAD_VERSION", Status::BAD_VERSION},
                                                               {"SHORT_CSRC_LIST", Status::SHORT_CSRC_LIST},
                                                               {"SHORT_EXTENSION", Status::SHORT_EXTENSION},
                                                               {"EXTENSION_OVERRUN", Status::EXTENSION_OVERRUN},
                                                               {"ZERO_PADDING", Status::ZERO_PADDING},
                                                               {"PADDING_OVERRUN", Status::PADDING_OVERRUN},
                                                               {"BAD_PAYLOAD_LENGTH", Status::BAD_PAYLOAD_LENGTH},
                                                               {"TOO_MANY_FRAMES", Status::TOO_MANY_FRAMES},
                                                               {"RTCP", Status::RTCP},
                                                               {"OTHER_PAYLOAD_TYPE", Status::OTHER_PAYLOAD_TYPE},
                                                               {"DUPLICATE", Status::DUPLICATE},
                                                               {"LATE", Status::LATE},
                                                               {"SEQUENCE_JUMP", Status::SEQUENCE_JUMP},
                                                               {"OVERFLOW", Status::OVERFLOW}})
        status.value(name, value);
    status
        .def_property_readonly(
            "malformed", [](Status s) { return BRENVO_RTP_IS_MALFORMED(static_cast<int>(s)); },
            "True for the malformed cases (counted, never read further; their frames count as lost).")
        .def_property_readonly(
            "text", [](Status s) { return std::string(Brenvo_rtp_status_text(static_cast<int>(s))); },
            "A few words for the status.");
}

void bind_packet(py::module_& m) {
    py::class_<Packet>(m, "Packet", R"(One RTP packet as parse() read it.

status: a Status; the fields the reading did not reach are 0 or empty
    (an RTCP packet has none of them, a malformed one those read before
    the fault).
marker, payload_type, sequence, timestamp, ssrc, csrc: the header.
extension_profile, extension: the header extension's first 16 bits and
    its data, None without one.
padding: the bytes of padding removed from the end (count byte included).
payload: the payload, without the padding.
frames: the 10-byte speech frames, oldest first (status OK only); the
    first stands for the 10 ms from timestamp, each next one 80 later.
sid: the 2-byte comfort-noise frame that ends the payload, or None.
data: the whole packet. Packets pickle.)")
        .def_property_readonly("status", [](const Packet& p) { return static_cast<Status>(p.status); })
        .def_property_readonly("marker", [](const Packet& p) { return p.fields.marker != 0; })
        .def_property_readonly("payload_type", [](const Packet& p) { return p.fields.payload_type; })
        .def_property_readonly("sequence", [](const Packet& p) { return p.fields.sequence; })
        .def_property_readonly("timestamp", [](const Packet& p) { return p.fields.timestamp; })
        .def_property_readonly("ssrc", [](const Packet& p) { return p.fields.ssrc; })
        .def_property_readonly("csrc",
                               [](const Packet& p) {
                                   py::tuple csrc(p.fields.csrc_count);
                                   for (int i = 0; i < p.fields.csrc_count; i++)
                                       csrc[static_cast<std::size_t>(i)] = py::int_(p.fields.csrc[i]);
                                   return csrc;
                               })
        .def_property_readonly("extension_profile",
                               [](const Packet& p) -> py::object {
                                   if (!p.fields.extension || p.fields.extension_offset == 0) return py::none();
                                   return py::int_(p.fields.extension_profile);
                               })
        .def_property_readonly("extension",
                               [](const Packet& p) -> py::object {
                                   if (!p.fields.extension || p.fields.extension_offset == 0) return py::none();
                                   return slice(p, p.fields.extension_offset, p.fields.extension_size);
                               })
        .def_property_readonly("padding", [](const Packet& p) { return p.fields.padding_size; })
        .def_property_readonly("payload",
                               [](const Packet& p) { return slice(p, p.fields.payload_offset, p.fields.payload_size); })
        .def_property_readonly("frames", &speech_frames)
        .def_property_readonly("sid", &sid_frame)
        .def_readonly("data", &Packet::data)
        .def("__repr__", &packet_repr)
        .def("__reduce__", [](const Packet& p) {
            return py::make_tuple(py::module_::import("brenvo.rtp").attr("parse"),
                                  py::make_tuple(p.data, p.payload_type_read));
        });

    m.def(
        "_rtp_parse",
        [](const py::object& data, const py::object& payload_type) {
            return parse_packet(data, static_cast<int>(whole_number(payload_type, "payload_type", 0, 127)), "parse");
        },
        py::arg("data"), py::arg("payload_type"));
}

// ---- Packetizer ----

using PacketizerObject = Closable<brenvo::rtp::Packetizer>;

// The packet written, or None when there was none (size 0).
py::object packet_or_none(const unsigned char* packet, std::size_t size) {
    if (size == 0) return py::none();
    return py::bytes(reinterpret_cast<const char*>(packet), size);
}

// A frame argument of exactly `bytes` bytes.
ByteView frame_of(const py::object& frame, std::size_t bytes, const char* what) {
    ByteView view(frame, what);
    if (view.size() != bytes)
        throw py::value_error(std::string(what) + " needs a frame of " + std::to_string(bytes) + " bytes, not " +
                              std::to_string(view.size()));
    return view;
}

PacketizerObject* make_packetizer(const py::object& ptime_ms, const py::object& payload_type, const py::object& ssrc,
                                  const py::object& first_sequence, const py::object& first_timestamp) {
    brenvo::rtp::PacketizerConfig config = brenvo::rtp::packetizer_defaults();
    const long long ptime = whole_number(ptime_ms, "ptime_ms", 10, 10 * BRENVO_RTP_MAX_FRAMES);
    if (ptime % 10 != 0)
        throw py::value_error("ptime_ms must be a multiple of 10 (whole frames), not " + std::to_string(ptime));
    config.ptime_ms = static_cast<unsigned>(ptime);
    config.payload_type = static_cast<int>(whole_number(payload_type, "payload_type", 0, 127));
    if (!ssrc.is_none()) {
        config.given |= BRENVO_RTP_GIVEN_SSRC;
        config.ssrc = static_cast<std::uint32_t>(whole_number(ssrc, "ssrc", 0, 0xFFFFFFFFll));
    }
    if (!first_sequence.is_none()) {
        config.given |= BRENVO_RTP_GIVEN_SEQUENCE;
        config.first_sequence = static_cast<std::uint16_t>(whole_number(first_sequence, "first_sequence", 0, 0xFFFF));
    }
    if (!first_timestamp.is_none()) {
        config.given |= BRENVO_RTP_GIVEN_TIMESTAMP;
        config.first_timestamp =
            static_cast<std::uint32_t>(whole_number(first_timestamp, "first_timestamp", 0, 0xFFFFFFFFll));
    }
    return new PacketizerObject("Packetizer", brenvo::rtp::Packetizer(config));
}

// Arguments are converted before the object is taken: a conversion can run
// Python code, and with it another thread that closes the object.

py::object packetize_one(PacketizerObject& self, int kind, const py::object& frame, const char* what) {
    std::optional<ByteView> bytes;
    if (kind != BRENVO_RTP_SILENCE)
        bytes.emplace(frame_of(frame, kind == BRENVO_RTP_SPEECH ? BRENVO_FRAME_BYTES : BRENVO_RTP_SID_BYTES, what));
    brenvo::rtp::Packetizer& packetizer = self.get();
    unsigned char packet[BRENVO_RTP_MAX_PACKET_BYTES];
    std::size_t size = 0;
    if (kind == BRENVO_RTP_SILENCE) {
        size = packetizer.silence(packet);
    } else {
        const brenvo::View<const unsigned char> f(bytes->data(), bytes->size());
        size = kind == BRENVO_RTP_SPEECH ? packetizer.speech(f, packet) : packetizer.sid(f, packet);
    }
    return packet_or_none(packet, size);
}

py::list packetize_frames(PacketizerObject& self, const py::object& frames) {
    const ByteView bytes(frames, "packetize");
    if (bytes.size() % BRENVO_FRAME_BYTES != 0)
        throw py::value_error("packetize needs whole frames of 10 bytes, not " + std::to_string(bytes.size()) +
                              " bytes");
    brenvo::rtp::Packetizer& packetizer = self.get();
    // The packets back to back, then as bytes objects once the packetizer
    // is done with (making one can run Python code).
    std::string written;
    std::vector<std::size_t> sizes;
    unsigned char packet[BRENVO_RTP_MAX_PACKET_BYTES];
    for (std::size_t at = 0; at < bytes.size(); at += BRENVO_FRAME_BYTES) {
        const std::size_t size =
            packetizer.speech(brenvo::View<const unsigned char>(bytes.data() + at, BRENVO_FRAME_BYTES), packet);
        if (size == 0) continue;
        written.append(reinterpret_cast<const char*>(packet), size);
        sizes.push_back(size);
    }
    py::list packets;
    std::size_t offset = 0;
    for (const std::size_t size : sizes) {
        packets.append(py::bytes(written.data() + offset, size));
        offset += size;
    }
    return packets;
}

py::dict packetizer_info(PacketizerObject& self) {
    const brenvo::rtp::PacketizerInfo info = self.get().info();
    py::dict d;
    d["ssrc"] = info.ssrc;
    d["first_sequence"] = info.first_sequence;
    d["first_timestamp"] = info.first_timestamp;
    d["next_sequence"] = info.next_sequence;
    d["next_timestamp"] = info.next_timestamp;
    d["packets"] = info.packets;
    d["payload_bytes"] = info.payload_bytes;
    return d;
}

void bind_packetizer(py::module_& m) {
    py::class_<PacketizerObject> cls(m, "Packetizer",
                                     R"(Frames into RTP packets: one call per 10 ms frame time, in order.

Packetizer(ptime_ms=20, *, payload_type=18, ssrc=None, first_sequence=None,
           first_timestamp=None)

ptime_ms: the audio in one packet, 10 to 200 ms in whole frames.
payload_type: 0-127; 18 is the codec's static one, or the dynamic one
    that SDP announced.
ssrc, first_sequence, first_timestamp: given, or None to draw them from
    the system's random source (as RFC 3550 asks).

speech(), sid() and silence() each take the next 10 ms and return the
packet they completed (bytes) or None. Packets are V=2 with no CSRCs,
extension or padding; the timestamp is the first frame's and advances by
80 per frame time, the sequence number by 1 per packet, and the marker is
set on the first packet of each talkspurt (the first with speech, and the
first with speech after a SID frame or silence).)");
    cls.def(py::init(&make_packetizer), py::arg("ptime_ms") = 20, py::kw_only(),
            py::arg("payload_type") = BRENVO_RTP_PAYLOAD_TYPE, py::arg("ssrc") = py::none(),
            py::arg("first_sequence") = py::none(), py::arg("first_timestamp") = py::none())
        .def(
            "speech",
            [](PacketizerObject& self, const py::object& f) {
                return packetize_one(self, BRENVO_RTP_SPEECH, f, "speech");
            },
            py::arg("frame"), R"(Adds a 10-byte speech frame (bytes-like).

Returns the packet it completed, or None.)")
        .def(
            "sid",
            [](PacketizerObject& self, const py::object& f) { return packetize_one(self, BRENVO_RTP_SID, f, "sid"); },
            py::arg("frame"), R"(Adds a 2-byte comfort-noise (SID) frame, which ends the packet.

Returns the packet (the frames waiting and the SID frame).)")
        .def(
            "silence",
            [](PacketizerObject& self) { return packetize_one(self, BRENVO_RTP_SILENCE, py::none(), "silence"); },
            R"(Nothing is sent for these 10 ms (DTX): the timestamp moves on.

Returns the packet of the frames that were waiting, or None.)")
        .def("packetize", &packetize_frames, py::arg("frames"), R"(Adds speech frames: speech() for each of them.

frames: bytes-like, whole 10-byte frames (as Encoder.encode returns them).
Returns the list of packets completed; frames short of a whole packet
wait for the next call, or for flush().)")
        .def(
            "flush",
            [](PacketizerObject& self) {
                unsigned char packet[BRENVO_RTP_MAX_PACKET_BYTES];
                return packet_or_none(packet, self.get().flush(packet));
            },
            "Sends the frames waiting as a shorter packet (at the end of a stream); None when none wait.")
        .def("info", &packetizer_info, R"(What the packetizer has done, as a dict.

ssrc, first_sequence, first_timestamp; next_sequence (of the next
packet), next_timestamp (of the next frame given); packets and
payload_bytes written (the counts an RTCP sender report carries).)")
        .def("__repr__", [](PacketizerObject& self) {
            return std::string("<brenvo.rtp.Packetizer") + (self.closed() ? " (closed)>" : ">");
        });
    bind_closable_methods(cls);
}

}  // namespace

}  // namespace brenvo_python::rtp

void brenvo_python::bind_rtp_packets(py::module_& m) {
    rtp::bind_status(m);
    rtp::bind_packet(m);
    rtp::bind_packetizer(m);
}
