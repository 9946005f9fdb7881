// The report as JSON: an object with
//   "capture": the file, its format and link type, frames, bytes, first and
//              last capture times, whether it was read to its end
//              ("complete", "stopped": where and why not), and what the
//              layers below RTP made of it;
//   "playout": "timestamp" or "jitter-buffer", with its delay;
//   "streams": per stream id, ssrc, payload_type, source, destination,
//              call (an id or null), file, the counts of RFC 3550 and more,
//              max_jitter and mean_jitter in timestamp units;
//   "calls":   per call id, sip_call_id (or null), file, streams, caller,
//              callee (stream ids) and where each stream starts in it;
//   "payload_types_seen": other RTP payload types, with packet counts.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "brenvo_capture.h"

namespace brenvo::capture {

namespace {

class Json {
public:
    std::string text;

    void key(const char* k) {
        item();
        quoted(k);
        text += ": ";
        after_key_ = true;
    }
    void open(char c) {
        value_start();
        text += c;
        items_.push_back(0);
    }
    void close(char c) {
        const bool any = items_.back() > 0;
        items_.pop_back();
        if (any) newline();
        text += c;
    }
    void string(const std::string& s) {
        value_start();
        quoted(s);
    }
    void number(std::uint64_t v) { raw(std::to_string(v)); }
    void number(std::int64_t v) { raw(std::to_string(v)); }
    void number(int v) { raw(std::to_string(v)); }
    void real(double v, int decimals) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*f", decimals, std::isfinite(v) ? v : 0.0);
        raw(buf);
    }
    void boolean(bool v) { raw(v ? "true" : "false"); }
    void null() { raw("null"); }

    template <typename T>
    void field(const char* k, T v) {
        key(k);
        number(v);
    }

private:
    void raw(const std::string& s) {
        value_start();
        text += s;
    }
    // A value goes right after its key, or as the next item of an array.
    void value_start() {
        if (after_key_) {
            after_key_ = false;
            return;
        }
        if (!items_.empty()) item();
    }
    void item() {
        if (items_.back()++ > 0) text += ',';
        newline();
    }
    void newline() {
        text += '\n';
        text.append(items_.size() * 2, ' ');
    }
    void quoted(const std::string& s) {
        text += '"';
        for (const unsigned char c : s) {
            switch (c) {
                case '"': text += "\\\""; break;
                case '\\': text += "\\\\"; break;
                case '\n': text += "\\n"; break;
                case '\r': text += "\\r"; break;
                case '\t': text += "\\t"; break;
                default:
                    if (c < 0x20 || c == 0x7F) {
                        char buf[8];
                        std::snprintf(buf, sizeof buf, "\\u%04x", c);
                        text += buf;
                    } else {
                        text += static_cast<char>(c);  // UTF-8 passes through
                    }
            }
        }
        text += '"';
    }
    std::vector<int> items_;  // items so far in each open object or array
    bool after_key_ = false;
};

double seconds(std::int64_t us) { return static_cast<double>(us) / 1e6; }

}  // namespace

std::string stream_id(std::size_t index) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "stream-%03zu", index + 1);
    return buf;
}

std::string call_id(std::size_t index) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "call-%03zu", index + 1);
    return buf;
}

std::uint64_t offset_in_call(const StreamReport& stream, const CallReport& call) {
    if (stream.samples == 0 || stream.start_us <= call.start_us) return 0;
    // To the nearest sample, 125 us each.
    return static_cast<std::uint64_t>((stream.start_us - call.start_us + 62) / 125);
}

std::string report_json(const Report& report) {
    Json j;
    j.open('{');
    const CaptureSummary& c = report.capture;
    j.key("capture");
    j.open('{');
    j.key("file"); j.string(c.path);
    j.key("format"); j.string(c.format);
    j.key("link_type"); j.string(c.link_type);
    j.field("frames", c.frames);
    j.field("bytes", c.bytes);
    j.key("first_time"); j.real(seconds(c.first_us), 6);
    j.key("last_time"); j.real(seconds(c.last_us), 6);
    j.key("complete"); j.boolean(c.stopped.empty());
    j.key("stopped");
    if (c.stopped.empty()) j.null(); else j.string(c.stopped);
    j.field("udp_datagrams", c.layers.udp);
    j.field("not_ip", c.layers.not_ip);
    j.field("not_udp", c.layers.not_udp);
    j.field("malformed_ip_udp", c.layers.malformed);
    j.field("snapped", c.layers.snapped);
    j.field("ip_fragments", c.fragments.fragments);
    j.field("reassembled", c.fragments.reassembled);
    j.field("fragments_dropped", c.fragments.dropped);
    j.field("sip_messages", c.sip_messages);
    j.field("sip_calls", c.sip_calls);
    j.field("unconfirmed_packets", c.unconfirmed);
    j.field("not_rtp", c.not_rtp);
    j.field("streams_refused", c.streams_refused);
    j.close('}');

    j.key("playout");
    j.open('{');
    const bool jb = report.options.playout == Playout::JitterBuffer;
    j.key("mode"); j.string(jb ? "jitter-buffer" : "timestamp");
    if (jb) {
        j.field("delay_ms", static_cast<int>(report.options.jitter_ms));
        j.key("adaptive"); j.boolean(report.options.adaptive);
    }
    j.key("idle_timeout"); j.real(report.options.idle_timeout_s, 3);
    j.close('}');

    j.key("streams");
    j.open('[');
    for (const StreamReport& s : report.streams) {
        const BrenvoRtpStats& st = s.stats;
        j.open('{');
        j.key("id"); j.string(stream_id(s.index));
        j.field("ssrc", static_cast<std::uint64_t>(s.ssrc));
        j.field("payload_type", s.payload_type);
        j.key("source"); j.string(s.flow.source.text());
        j.key("destination"); j.string(s.flow.destination.text());
        j.key("call");
        if (s.call < 0) j.null(); else j.string(call_id(static_cast<std::size_t>(s.call)));
        j.key("side");
        if (s.call < 0) j.null(); else j.string(s.caller ? "caller" : "callee");
        j.key("file");
        if (s.file.empty()) j.null(); else j.string(s.file);
        j.key("found_by"); j.string(s.found_by);
        j.key("annexb");
        if (s.annexb < 0) j.null(); else j.boolean(s.annexb == 1);
        j.field("packets", st.packets);
        j.field("expected", st.expected);
        j.field("received", st.received);
        j.field("lost", st.lost);
        j.field("duplicates", st.duplicates);
        j.field("reordered", st.reordered);
        j.field("late", st.late);
        j.field("malformed", st.malformed);
        j.field("sid_frames", st.sid_frames);
        j.field("frames", st.speech_frames);
        j.key("max_jitter"); j.real(st.max_jitter, 3);
        j.key("mean_jitter"); j.real(st.mean_jitter, 3);
        j.field("empty", st.empty);
        j.field("other_payload_type", st.other_payload_type);
        j.field("rtcp", st.rtcp);
        j.field("sequence_jumps", st.sequence_jumps);
        j.field("ssrc_changes", st.ssrc_changes);
        j.field("talkspurts", st.talkspurts);
        j.field("frames_per_packet", st.frames_per_packet);
        j.field("max_frames_per_packet", st.max_frames_per_packet);
        j.key("max_delta_ms"); j.real(st.max_delta_ms, 3);
        j.field("played_speech", st.played_speech);
        j.field("played_lost", st.played_lost);
        j.field("played_silence", st.played_silence);
        j.field("first_timestamp", static_cast<std::uint64_t>(s.first_timestamp));
        j.key("first_packet_time"); j.real(seconds(s.first_packet_us), 6);
        j.key("last_packet_time"); j.real(seconds(s.last_packet_us), 6);
        j.key("start_time"); j.real(seconds(s.start_us), 6);
        j.field("samples", s.samples);
        j.key("duration"); j.real(static_cast<double>(s.samples) / 8000, 3);
        j.close('}');
    }
    j.close(']');

    j.key("calls");
    j.open('[');
    for (const CallReport& call : report.calls) {
        j.open('{');
        j.key("id"); j.string(call_id(call.index));
        j.key("sip_call_id");
        if (call.sip_call_id.empty()) j.null(); else j.string(call.sip_call_id);
        j.key("file");
        if (call.file.empty()) j.null(); else j.string(call.file);
        j.key("streams");
        j.open('[');
        for (const std::size_t s : call.streams) j.string(stream_id(s));
        j.close(']');
        for (const bool caller : {true, false}) {
            j.key(caller ? "caller" : "callee");
            j.open('[');
            for (const std::size_t s : call.streams)
                if (report.streams[s].caller == caller) j.string(stream_id(s));
            j.close(']');
        }
        j.key("offsets");
        j.open('{');
        for (const std::size_t s : call.streams) {
            const StreamReport& stream = report.streams[s];
            j.key(stream_id(s).c_str());
            j.number(offset_in_call(stream, call));
        }
        j.close('}');
        j.key("start_time"); j.real(seconds(call.start_us), 6);
        j.field("samples", call.samples);
        j.key("duration"); j.real(static_cast<double>(call.samples) / 8000, 3);
        j.close('}');
    }
    j.close(']');

    j.key("payload_types_seen");
    j.open('{');
    for (const auto& [pt, packets] : c.payload_types_seen) {
        j.key(std::to_string(pt).c_str());
        j.number(packets);
    }
    j.close('}');
    j.close('}');
    j.text += '\n';
    return j.text;
}

}  // namespace brenvo::capture
