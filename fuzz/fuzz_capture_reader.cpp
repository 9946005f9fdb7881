// Fuzz target: arbitrary bytes as a capture file (pcap, pcapng, damaged
// ones) read from memory through the whole capture layer: link layers, IP
// and fragments, SIP/SDP, stream finding, playout and decoding, calls, the
// JSON report. The first byte picks the playout (by timestamp or through a
// jitter buffer) and whether payload type 96 is taken too. Checks what the
// sink is promised: whole frames, streams started before their samples,
// calls finished after their streams.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "brenvo_capture.h"

namespace {

namespace capture = brenvo::capture;

class CheckingSink : public capture::Sink {
public:
    void stream_started(const capture::StreamReport& s) override { started_.insert(s.index); }
    void samples(const capture::StreamReport& s, const std::int16_t*, std::size_t n) override {
        if (n == 0 || n % 80 != 0 || started_.count(s.index) == 0 || finished_.count(s.index) != 0) std::abort();
    }
    void stream_finished(const capture::StreamReport& s) override {
        if (started_.count(s.index) == 0 || !finished_.insert(s.index).second) std::abort();
    }
    void call_finished(const capture::CallReport& call, const capture::Report&) override {
        for (const std::size_t s : call.streams)
            if (finished_.count(s) == 0) std::abort();
    }

private:
    std::set<std::size_t> started_, finished_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    capture::Options options;
    if (data[0] & 1) {
        options.playout = capture::Playout::JitterBuffer;
        options.jitter_ms = 40;
        options.adaptive = (data[0] & 4) != 0;
    }
    if (data[0] & 2) options.payload_types.push_back(96);
    // fmemopen refuses a zero size; an empty capture is one byte of nothing.
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data + 1), size > 1 ? size - 1 : 1, "rb");
    if (file == nullptr) return 0;
    CheckingSink sink;
    try {
        const capture::Report report = capture::extract(file, "fuzz", options, sink);
        const std::string json = capture::report_json(report);
        if (json.empty() || json.back() != '\n') std::abort();
    } catch (const capture::Error&) {
        // Not a capture, or a link type not read: refused with a message.
    }
    return 0;
}
