// The capture layer: calls of this codec found in a packet capture (pcap or
// pcapng, through libpcap) and decoded, stream by stream, as they come.
//
//     brenvo::capture::Options options;              // by RTP timestamp
//     MySink sink;                                    // gets each stream's samples
//     brenvo::capture::Report report = brenvo::capture::extract("call.pcap", options, sink);
//     std::string json = brenvo::capture::report_json(report);
//
// Streams: RTP over UDP of payload type 18 on any port, of the payload
// types and ports that SIP/SDP in the same capture announce for G729, and of
// the payload types in Options::payload_types. One stream is one source
// (SSRC) from one address and port to another. A stream that no SDP
// announced must show two packets of one source close in sequence before it
// counts (so stray UDP that looks like one packet of RTP is not a stream).
// Each stream plays through a playout buffer of the RTP layer (by timestamp,
// or by arrival through a jitter buffer on a 10 ms clock) and a decoder of
// its own; its samples go to the Sink in order, 8 kHz mono.
//
// Calls: the streams of one SIP Call-ID (the caller being the side that
// sent the first INVITE), else two streams that go each to the other's
// source address and port while both are open. A SIP call ends 2 s of
// capture time after its BYE or CANCEL, or at the end of the capture; a call
// without SIP when its streams have ended. A stream ends after
// Options::idle_timeout_s of capture time without a packet, with its call,
// or at the end; a source that sends again after that is a new stream.
//
// Memory grows with the streams and calls open at the same time, not with
// the capture's length: a finished stream keeps only its report.
#ifndef BRENVO_CAPTURE_BRENVO_CAPTURE_H
#define BRENVO_CAPTURE_BRENVO_CAPTURE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "brenvo_rtp.h"
#include "capture_error.h"
#include "endpoint.h"
#include "fragment_reassembly.h"
#include "network_layers.h"

namespace brenvo::capture {

enum class Playout {
    ByTimestamp,   // what was sent: every frame in timestamp order (reordering up to 1 s healed)
    JitterBuffer,  // what a phone would have played: by arrival, through a jitter buffer
};

struct Options {
    Playout playout = Playout::ByTimestamp;
    unsigned jitter_ms = 60;         // JitterBuffer: its delay (adaptive: the first), 0-5000 ms
    bool adaptive = false;           // JitterBuffer: adapt the delay at talkspurt starts (20-500 ms)
    std::vector<int> payload_types;  // more payload types taken as this codec on any port (0-127)
    double idle_timeout_s = 60;      // a stream without packets this long (capture time) has ended
};

struct StreamReport {
    std::size_t index = 0;            // in Report::streams, in the order streams were found
    Flow flow;
    std::uint32_t ssrc = 0;
    int payload_type = 0;
    int annexb = -1;                  // what SDP said: 1 yes, 0 no, -1 nothing (which means yes)
    std::string found_by;             // "sdp", "payload type 18" or "--payload-type"
    long call = -1;                   // index in Report::calls, -1 for none
    bool caller = false;              // in a call: the caller's side (left)
    std::int64_t start_us = 0;        // capture time of its first sample (0 until it has one)
    std::int64_t first_packet_us = 0; // capture time of its first packet
    std::int64_t last_packet_us = 0;
    std::uint32_t first_timestamp = 0; // RTP timestamp of its first sample
    std::uint64_t samples = 0;        // samples given to the sink
    BrenvoRtpStats stats{};           // at its end
    bool finished = false;
    std::string file;                 // where the caller wrote it (relative), for the report
};

struct CallReport {
    std::size_t index = 0;
    std::string sip_call_id;          // empty when grouped by addresses
    std::vector<std::size_t> streams; // indices in Report::streams
    std::int64_t start_us = 0;        // capture time of the earliest first sample of its streams
    std::uint64_t samples = 0;        // from start_us to the end of the stream that ends last
    std::string file;                 // where the caller wrote it (relative), for the report
};

struct CaptureSummary {
    std::string path;
    std::string format;               // "pcap" or "pcapng"
    std::string link_type;            // libpcap's name of it ("EN10MB", "LINUX_SLL2", ...)
    std::uint64_t frames = 0;
    std::uint64_t bytes = 0;          // on the wire
    std::int64_t first_us = 0, last_us = 0;
    std::string stopped;              // empty when read to its end; else where and why it stopped
    LayerCounts layers;
    FragmentCounts fragments;
    std::uint64_t sip_messages = 0;
    std::uint64_t sip_calls = 0;      // Call-IDs with an INVITE
    std::uint64_t unconfirmed = 0;    // packets of this codec's payload type never confirmed as a stream
    std::uint64_t not_rtp = 0;        // UDP datagrams neither SIP nor RTP of a stream
    std::uint64_t streams_refused = 0; // packets that would have opened a stream beyond 10,000 open at once
    std::map<int, std::uint64_t> payload_types_seen;  // other RTP payload types in sequence, with packets
};

struct Report {
    CaptureSummary capture;
    Options options;
    std::deque<StreamReport> streams;
    std::deque<CallReport> calls;
};

// Where the samples go. Called on the extracting thread, in capture order;
// an exception thrown from any of them stops extract() and propagates.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void stream_started(const StreamReport&) {}
    // The stream's next n samples (8 kHz), n a multiple of 80.
    virtual void samples(const StreamReport& stream, const std::int16_t* pcm, std::size_t n) = 0;
    virtual void stream_finished(const StreamReport&) {}
    // Every stream of the call has finished (and stream_finished was called for it).
    virtual void call_finished(const CallReport&, const Report&) {}
};

// Progress: the capture's bytes read so far and its size (-1 when unknown),
// about every 4096 frames. May throw to stop.
using Progress = std::function<void(std::int64_t read, std::int64_t size)>;

// Throws Error for options out of range (extract does this first).
void check_options(const Options& options);

// Reads the capture at path ("-" for standard input) to its end, or to the
// last whole frame of a damaged file (then Report::capture.stopped says
// where). Throws Error for options out of range, a file libpcap cannot read
// and an unsupported link type. Finding no stream is not an error here.
Report extract(const std::string& path, const Options& options, Sink& sink, const Progress& progress = {});
// The same from an open file (taken over and closed), named `name` in the report and messages.
Report extract(std::FILE* file, const std::string& name, const Options& options, Sink& sink,
               const Progress& progress = {});

// The report as JSON (see report_json.cpp for the fields).
std::string report_json(const Report& report);

// The report's names: "stream-001" for index 0, "call-001".
std::string stream_id(std::size_t index);
std::string call_id(std::size_t index);

// Where a stream's first sample lies in its call's timeline (the call's
// start_us is sample 0), to the nearest sample.
std::uint64_t offset_in_call(const StreamReport& stream, const CallReport& call);

}  // namespace brenvo::capture

#endif
