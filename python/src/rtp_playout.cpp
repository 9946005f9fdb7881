// brenvo.rtp's playout: the PlayoutBuffer (one stream's jitter buffer, by
// arrival or by timestamp), its 10 ms Decisions and render, which plays
// them through a brenvo.Decoder.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "binding.h"
#include "brenvo_rtp.hpp"
#include "byte_view.h"
#include "interruption.h"
#include "rtp_binding.h"

namespace py = pybind11;

namespace brenvo_python::rtp {

namespace {

// The settings' ranges, as the playout buffer takes them.
constexpr long long kMaxDelayMs = 5000;
constexpr long long kMinGapMs = 100;
// Also the upper bound of max_conceal_ms, which may start from 0 where max_gap_ms starts from
// kMinGapMs.
constexpr long long kMaxGapMs = 600000;

// Decisions rendered between two looks at Ctrl-C: about 0.1 ms of work.
constexpr std::size_t kDecisionsPerStep = 50;

// The values are the C constants themselves, so a Decision's kind becomes a Kind by a plain cast,
// with no table between them.
enum class Kind : int { SPEECH = BRENVO_RTP_SPEECH, LOST = BRENVO_RTP_LOST, SILENCE = BRENVO_RTP_SILENCE };

using Decision = BrenvoRtpDecision;

// The buffer lives in Closable and is reached through get(). The mode and the finished flag are
// kept beside it, so they can be read without touching the buffer, even once it is closed.
class PlayoutObject : public Closable<brenvo::rtp::PlayoutBuffer> {
public:
    PlayoutObject(const brenvo::rtp::PlayoutConfig& config)
        : Closable("PlayoutBuffer", brenvo::rtp::PlayoutBuffer(config)),
          by_arrival_(config.mode == BRENVO_RTP_BY_ARRIVAL) {}

    bool by_arrival() const { return by_arrival_; }
    bool finished() const { return finished_; }
    void finish() {
        get().finish();
        // Set last: if get() or the buffer's own finish() throws, the object still counts as
        // unfinished and push stays allowed.
        finished_ = true;
    }

private:
    // Copied from the config, which is not kept, and fixed for the object's life. pull and drain
    // choose their rules by it.
    bool by_arrival_;
    bool finished_ = false;
};

// Every caller passes a lo of at least 0 and a hi of at most 600000, so a value within the range
// fits unsigned with nothing lost.
unsigned setting(const py::object& value, const char* name, long long lo, long long hi) {
    return static_cast<unsigned>(whole_number(value, name, lo, hi));
}

// Starts from the mode's defaults and overwrites only what the caller gave; None means not given.
// Nothing is allocated until every check has passed, and pybind11 then owns the returned pointer.
PlayoutObject* make_playout(const std::string& mode, const py::object& payload_type, const py::object& delay_ms,
                            bool adaptive, const py::object& min_delay_ms, const py::object& max_delay_ms,
                            const py::object& max_gap_ms, const py::object& max_conceal_ms) {
    if (mode != "arrival" && mode != "timestamp")
        throw py::value_error("mode must be 'arrival' or 'timestamp', not " + std::string(py::repr(py::str(mode))));
    // The mode has to be valid by now, since it picks the defaults: with delay_ms left out, the
    // delay is 60 by arrival but 1000 by timestamp.
    brenvo::rtp::PlayoutConfig c =
        brenvo::rtp::playout_defaults(mode == "arrival" ? BRENVO_RTP_BY_ARRIVAL : BRENVO_RTP_BY_TIMESTAMP);
    // RTP's payload type is a 7-bit field, hence 127. There is no None case here: the binding's
    // own default is a number.
    c.payload_type = static_cast<int>(whole_number(payload_type, "payload_type", 0, 127));
    if (!delay_ms.is_none()) c.delay_ms = setting(delay_ms, "delay_ms", 0, kMaxDelayMs);
    if (!max_gap_ms.is_none()) c.max_gap_ms = setting(max_gap_ms, "max_gap_ms", kMinGapMs, kMaxGapMs);
    if (!max_conceal_ms.is_none()) c.max_conceal_ms = setting(max_conceal_ms, "max_conceal_ms", 0, kMaxGapMs);
    if (adaptive) {
        if (mode != "arrival") throw py::value_error("adaptive is for mode='arrival' only");
        c.adaptive = 1;
        // Each bound is limited by itself here; how the two stand to delay_ms is checked once both
        // are settled.
        if (!min_delay_ms.is_none()) c.min_delay_ms = setting(min_delay_ms, "min_delay_ms", 0, kMaxDelayMs);
        if (!max_delay_ms.is_none()) c.max_delay_ms = setting(max_delay_ms, "max_delay_ms", 0, kMaxDelayMs);
        // Compares the final values, defaults included, so a single argument can break the order:
        // min_delay_ms=100 alone meets the default delay of 60 and is refused as "100, 60, 500".
        // Whoever raises the minimum must raise delay_ms with it. Equal values pass, which pins
        // the delay.
        if (!(c.min_delay_ms <= c.delay_ms && c.delay_ms <= c.max_delay_ms))
            throw py::value_error("adaptive needs min_delay_ms <= delay_ms <= max_delay_ms, not " +
                                  std::to_string(c.min_delay_ms) + ", " + std::to_string(c.delay_ms) + ", " +
                                  std::to_string(c.max_delay_ms));
    } else if (!min_delay_ms.is_none() || !max_delay_ms.is_none()) {
        // Refused rather than ignored, so a caller who forgot adaptive=True finds out instead of
        // getting a fixed delay.
        throw py::value_error("min_delay_ms and max_delay_ms are for adaptive=True only");
    }
    return new PlayoutObject(c);
}

// Arguments are converted before the buffer is taken, and Python objects
// made after it is done with: either can run Python code, and with it
// another thread that closes the buffer.

Status push(PlayoutObject& self, const py::object& packet, const py::object& arrival_us) {
    // The whole 64-bit range is allowed, negative times too, as the clock's zero point is the
    // caller's choice.
    const std::int64_t arrival = whole_number(arrival_us, "arrival_us", std::numeric_limits<std::int64_t>::min(),
                                              std::numeric_limits<std::int64_t>::max());
    // One of these two holds the packet: parsed takes its own reference to a Packet's bytes, while
    // bytes views any other bytes-like object. Both are declared at function level because data
    // points into one of them until the buffer's push returns.
    std::optional<ByteView> bytes;
    py::bytes parsed;
    if (py::isinstance<Packet>(packet))
        parsed = packet.cast<const Packet&>().data;
    else
        bytes.emplace(packet, "push");
    // The PyBytes macros check no types; they are fine here because parsed is a py::bytes
    // whichever way the branch went.
    const auto* data = bytes ? bytes->data() : reinterpret_cast<const unsigned char*>(PyBytes_AS_STRING(parsed.ptr()));
    const std::size_t size = bytes ? bytes->size() : static_cast<std::size_t>(PyBytes_GET_SIZE(parsed.ptr()));
    brenvo::rtp::PlayoutBuffer& buffer = self.get();
    // Tested after the conversions, not at the top, because Python code run by them could have
    // called finish() in the meantime.
    if (self.finished()) throw py::value_error("push after finish(): the stream has ended");
    return static_cast<Status>(buffer.push(brenvo::View<const unsigned char>(data, size), arrival));
}

// The next decision, or None (BRENVO_RTP_NOT_READY or BRENVO_RTP_END).
py::object pull(PlayoutObject& self, const py::object& now_us) {
    // The 0 is what the buffer gets when no time is given, which the check below allows only by
    // timestamp or after finish(). drain passes 0 in the same two cases.
    std::int64_t now = 0;
    if (!now_us.is_none())
        now = whole_number(now_us, "now_us", std::numeric_limits<std::int64_t>::min(),
                           std::numeric_limits<std::int64_t>::max());
    brenvo::rtp::PlayoutBuffer& buffer = self.get();
    // After finish() the time is no longer needed by arrival either, so a plain pull() loop can
    // empty the buffer.
    if (now_us.is_none() && self.by_arrival() && !self.finished())
        throw py::type_error("pull needs now_us by arrival: the time now in microseconds, on the arrivals' clock");
    Decision decision;
    // decision starts out unset and is read only when the buffer answers OK.
    if (buffer.pull(now, decision) != BRENVO_RTP_OK) return py::none();
    return py::cast(decision);
}

// Works in two phases: the loop pulls plain structs until the first answer other than OK, then the
// Python list is built with the buffer no longer in use. An empty list is a normal result, when
// nothing can be decided yet or all has been played.
py::list drain(PlayoutObject& self) {
    brenvo::rtp::PlayoutBuffer& buffer = self.get();
    if (self.by_arrival() && !self.finished())
        throw py::value_error(
            "drain: by arrival the buffer decides at every pull until finish(); "
            "call pull(now_us) every 10 ms");
    std::vector<Decision> taken;
    // One struct is reused for every pull; push_back copies it before the next pull overwrites it.
    Decision decision;
    while (buffer.pull(0, decision) == BRENVO_RTP_OK) taken.push_back(decision);
    py::list decisions;
    for (const Decision& d : taken) decisions.append(py::cast(d));
    return decisions;
}

// Builds a new dict at each call, so one already handed out does not change as more packets come.
// The keys are the struct's field names and part of the Python interface; renaming one breaks
// callers.
py::dict stats_of(const brenvo::rtp::Stats& s) {
    py::dict d;
    d["ssrc"] = s.ssrc;
    d["packets"] = s.packets;
    d["expected"] = s.expected;
    d["received"] = s.received;
    // Can be negative, as expected - received is when duplicates outnumber losses: 100 expected
    // and 103 received give -3.
    d["lost"] = s.lost;
    d["extended_max_sequence"] = s.extended_max_sequence;
    d["jitter"] = s.jitter;
    d["max_jitter"] = s.max_jitter;
    d["mean_jitter"] = s.mean_jitter;
    d["malformed"] = s.malformed;
    d["rtcp"] = s.rtcp;
    d["other_payload_type"] = s.other_payload_type;
    d["duplicates"] = s.duplicates;
    d["reordered"] = s.reordered;
    d["late"] = s.late;
    d["sequence_jumps"] = s.sequence_jumps;
    d["overflow"] = s.overflow;
    d["empty"] = s.empty;
    d["ssrc_changes"] = s.ssrc_changes;
    d["talkspurts"] = s.talkspurts;
    d["speech_frames"] = s.speech_frames;
    d["sid_frames"] = s.sid_frames;
    d["frames_per_packet"] = s.frames_per_packet;
    d["max_frames_per_packet"] = s.max_frames_per_packet;
    d["max_delta_ms"] = s.max_delta_ms;
    d["played_speech"] = s.played_speech;
    d["played_lost"] = s.played_lost;
    d["played_silence"] = s.played_silence;
    d["delay_ms"] = s.delay_ms;
    return d;
}

// For example, a first silent frame at timestamp 960 that held a SID frame reads
// "<brenvo.rtp.Decision SILENCE at 960, fade, SID>".
std::string decision_repr(const Decision& d) {
    // Indexed by kind, so the order must follow the BRENVO_RTP_ values. A kind outside 1 to 3
    // falls back to index 0 and prints "?" instead of reading past the table.
    static const char* const names[] = {"?", "SPEECH", "LOST", "SILENCE"};
    std::string text = std::string("<brenvo.rtp.Decision ") + names[d.kind >= 1 && d.kind <= 3 ? d.kind : 0] + " at " +
                       std::to_string(d.timestamp);
    if (d.fade) text += ", fade";
    if (d.sid) text += ", SID";
    return text + ">";
}

// decisions: one Decision or an iterable of them.
std::vector<Decision> decisions_of(const py::object& decisions) {
    std::vector<Decision> list;
    // Tried before the iterable case, so a lone Decision needs no list around it and gives one
    // frame of samples.
    if (py::isinstance<Decision>(decisions)) {
        list.push_back(decisions.cast<const Decision&>());
        return list;
    }
    if (!py::isinstance<py::iterable>(decisions))
        throw py::type_error("render needs a Decision or an iterable of them, not " +
                             std::string(py::str(py::type::of(decisions).attr("__name__"))));
    // Goes through the iterable once, so a generator works, and is used up by it. A wrong item
    // throws here, before the decoder has been given anything.
    for (const py::handle item : decisions) {
        if (!py::isinstance<Decision>(item))
            throw py::type_error("render needs Decisions, not " +
                                 std::string(py::str(py::type::of(item).attr("__name__"))));
        // Copied out of the Python object, so rendering later reads plain structs only.
        list.push_back(item.cast<const Decision&>());
    }
    return list;
}

// Everything that can fail on bad decisions, and the allocation of the result, comes before the
// decoder is taken; a refused call leaves the decoder's state as it was.
py::array_t<std::int16_t> render(const py::object& decoder, const py::object& decisions) {
    const std::vector<Decision> list = decisions_of(decisions);
    // Each decision fills exactly one frame whatever its kind, so three decisions give 3 *
    // BRENVO_FRAME_SAMPLES samples, and an empty list gives an empty array.
    py::array_t<std::int16_t> out(static_cast<py::ssize_t>(list.size() * BRENVO_FRAME_SAMPLES));
    // Fetched up front so that the loop writes through a plain pointer and does not use the array
    // object.
    short* samples = out.mutable_data();
    Interruption interruption;
    run_on_decoder(decoder, "render", [&](brenvo::Decoder& codec) {
        // Goes strictly in list order through the one codec: a concealed or faded frame continues
        // from what was played before it.
        for (std::size_t i = 0; i < list.size(); i++) {
            brenvo::rtp::render(codec, list[i],
                                brenvo::View<short>(samples + i * BRENVO_FRAME_SAMPLES, BRENVO_FRAME_SAMPLES));
            // i + 1 puts the first look after a full step, not before any work: 120 decisions are
            // checked after 50 and after 100, and fewer than 50 not at all.
            if ((i + 1) % kDecisionsPerStep == 0) interruption.check();
        }
    });
    return out;
}

// Kind is registered before Decision, whose kind property returns it.
void bind_decision(py::module_& m) {
    py::enum_<Kind>(m, "Kind", R"(What to play for 10 ms: SPEECH (decode Decision.frame), LOST (conceal:
a frame that should be there is not) or SILENCE (between talkspurts, after
a SID frame, in a DTX gap, or once a loss has been concealed long enough).)")
        .value("SPEECH", Kind::SPEECH)
        .value("LOST", Kind::LOST)
        .value("SILENCE", Kind::SILENCE);

    // No constructor is bound and each property is read-only, so Python code gets its Decisions
    // from a buffer and cannot alter them.
    py::class_<Decision>(m, "Decision", R"(One 10 ms decision of a PlayoutBuffer; render() plays it.

kind: a Kind.
frame: SPEECH: the 10-byte frame to decode; otherwise None.
timestamp: the RTP timestamp of the frame time (SPEECH and LOST; by
    timestamp also SILENCE).
fade: SILENCE: True on the first silent frame after speech or a lost
    frame, which render() fades out (no click).
sid: SILENCE: the 2-byte SID frame the frame time held, or None.)")
        .def_property_readonly("kind", [](const Decision& d) { return static_cast<Kind>(d.kind); })
        .def_property_readonly("frame",
                               [](const Decision& d) -> py::object {
                                   // The frame array also carries a SID frame's bytes, so the kind
                                   // decides whether it may be shown as speech. What is returned
                                   // is a copy.
                                   if (d.kind != BRENVO_RTP_SPEECH) return py::none();
                                   return py::bytes(reinterpret_cast<const char*>(d.frame), BRENVO_FRAME_BYTES);
                               })
        .def_property_readonly("timestamp", [](const Decision& d) { return d.timestamp; })
        .def_property_readonly("fade", [](const Decision& d) { return d.fade != 0; })
        .def_property_readonly("sid",
                               [](const Decision& d) -> py::object {
                                   // A SID frame shares d.frame with speech and takes up only its
                                   // first BRENVO_RTP_SID_BYTES. The sid flag is what says those
                                   // bytes are meaningful.
                                   if (!d.sid) return py::none();
                                   return py::bytes(reinterpret_cast<const char*>(d.frame), BRENVO_RTP_SID_BYTES);
                               })
        .def("__repr__", &decision_repr);

    m.def("_rtp_render", &render, py::arg("decoder"), py::arg("decisions"));
}

void bind_playout_buffer(py::module_& m) {
    // Kept in a variable, not just chained, because bind_closable_methods needs the class at the
    // end.
    py::class_<PlayoutObject> cls(
        m, "PlayoutBuffer", R"(One RTP stream's playout (jitter) buffer: packets in, one 10 ms decision out per pull.

PlayoutBuffer(mode="arrival", *, payload_type=18, delay_ms=None,
              adaptive=False, min_delay_ms=None, max_delay_ms=None,
              max_gap_ms=3000, max_conceal_ms=None)

mode: "arrival", what a phone would have played: push packets as they
    arrive and pull every 10 ms of the same clock. "timestamp", what was
    sent (for captures): frames come out in timestamp order whatever the
    arrival order; push a packet, then drain().
payload_type: the one to play (0-127); packets of others are counted.
delay_ms: by arrival, how long after its arrival a talkspurt's first
    frame plays (default 60; with adaptive, the first talkspurt's delay);
    by timestamp, how far behind the newest frame a reordered packet may
    still come and play in its place (default 1000). 0 to 5000.
adaptive: by arrival, the delay follows the recent transit times, moving
    only at talkspurt starts, between min_delay_ms and max_delay_ms
    (defaults 20 and 500, at most 5000).
max_gap_ms: a timestamp jump longer than this that the arrival times do
    not bear out starts a new timeline and plays as silence (100 to
    600000; default 3000).
max_conceal_ms: the longest run of lost frames concealed, then silence
    (0 to 600000; default 200 by arrival, 3000 by timestamp).

Settings out of range raise ValueError. A PlayoutBuffer follows a source
that changes its SSRC (counted); for several SSRCs on one port, make one
per SSRC. Its calls hold the GIL, so one object is safe from several
threads. The README's RTP section tells the rules in full.)");
    // Everything after mode must be named. None stands for "not given" because 0 is a real setting
    // for the delays and for max_conceal_ms. max_gap_ms can show its number, being 3000 in both
    // modes.
    cls.def(py::init(&make_playout), py::arg("mode") = "arrival", py::kw_only(),
            py::arg("payload_type") = BRENVO_RTP_PAYLOAD_TYPE, py::arg("delay_ms") = py::none(),
            py::arg("adaptive") = false, py::arg("min_delay_ms") = py::none(), py::arg("max_delay_ms") = py::none(),
            py::arg("max_gap_ms") = 3000, py::arg("max_conceal_ms") = py::none())
        .def("push", &push, py::arg("packet"), py::arg("arrival_us"), R"(Gives the buffer one packet as received.

packet: the datagram's bytes (bytes-like), or a Packet from parse().
arrival_us: when it arrived, in whole microseconds on any clock that does
    not jump (a capture's times, time.monotonic_ns() // 1000).
Returns a Status: OK when its frames are in the buffer, else what became
of it (malformed, RTCP, OTHER_PAYLOAD_TYPE, DUPLICATE, LATE,
SEQUENCE_JUMP, OVERFLOW), counted and never an error.
Raises ValueError after finish().)")
        .def("pull", &pull, py::arg("now_us") = py::none(), R"(Takes the next 10 ms decision.

now_us: by arrival, the time now on the arrivals' clock (needed until
    finish()); call pull every 10 ms. Unused by timestamp.
Returns a Decision, or None: by timestamp when the next frame is not
known yet (push more), and after finish() once every frame has played.)")
        .def("drain", &drain, R"(Takes every decision the buffer can make now, as a list.

By timestamp: until the next frame is not known yet, or, after finish(),
to the end. By arrival: after finish() only, to the end (before, the
buffer decides at every pull; ValueError).)")
        .def(
            "finish", [](PlayoutObject& self) { self.finish(); },
            "No more packets will come: what is buffered plays out at once, then pull returns None.")
        .def_property_readonly(
            "finished", [](const PlayoutObject& self) { return self.finished(); }, "True once finish() was called.")
        .def_property_readonly("mode",
                               [](const PlayoutObject& self) { return self.by_arrival() ? "arrival" : "timestamp"; })
        .def(
            "stats", [](PlayoutObject& self) { return stats_of(self.get().stats()); },
            R"(The stream's statistics, as a dict (the README's RTP section defines each).

RFC 3550 (appendix A.1, A.3, A.8): expected, received, lost (expected -
received, negative when duplicates outnumber losses),
extended_max_sequence, jitter (in timestamp units), max_jitter and
mean_jitter (of the estimate after each update).
Counted besides: ssrc (the current source), packets, malformed, rtcp,
other_payload_type, duplicates, reordered, late, sequence_jumps,
overflow, empty, ssrc_changes, talkspurts, speech_frames, sid_frames,
frames_per_packet (the most frequent count of speech frames in a packet),
max_frames_per_packet, max_delta_ms (the longest time between two
arrivals); what was played (decisions of 10 ms): played_speech,
played_lost, played_silence; delay_ms (by arrival, the current delay).)")
        .def("__repr__", [](const PlayoutObject& self) {
            // Uses only the flags and closed(), not get(), so printing a closed buffer works.
            // Closed is tested first: a buffer finished and then closed shows "(closed)".
            return std::string("<brenvo.rtp.PlayoutBuffer by ") + (self.by_arrival() ? "arrival" : "timestamp") +
                   (self.closed()     ? " (closed)>"
                    : self.finished() ? " (finished)>"
                                      : ">");
        });
    bind_closable_methods(cls);
}

}  // namespace

}  // namespace brenvo_python::rtp

// Decision must be registered by the time pull or drain first casts one to Python; binding it
// first settles that.
void brenvo_python::bind_rtp_playout(py::module_& m) {
    rtp::bind_decision(m);
    rtp::bind_playout_buffer(m);
}
