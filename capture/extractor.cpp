// extract(): frames to UDP datagrams, datagrams to SIP messages or to the
// packets of streams; streams and calls opened, fed and ended.
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "brenvo_capture.h"
#include "network_layers.h"
#include "pcap_reader.h"
#include "sip_calls.h"
#include "sip_message.h"
#include "stream_decoder.h"

namespace brenvo::capture {

namespace {

struct StreamKey {
    Flow flow;
    std::uint32_t ssrc = 0;
    bool operator==(const StreamKey& o) const { return ssrc == o.ssrc && flow == o.flow; }
};
struct StreamKeyHash {
    std::size_t operator()(const StreamKey& k) const { return FlowHash()(k.flow) ^ (k.ssrc * 0x9E3779B1u); }
};

std::uint32_t be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// An RTP header's first two bytes: version 2, and not RTCP (RFC 5761's 192-223).
bool looks_like_rtp(const std::uint8_t* d, std::size_t n) {
    return n >= BRENVO_RTP_HEADER_BYTES && (d[0] >> 6) == 2 && !(d[1] >= 192 && d[1] <= 223);
}

struct OpenStream {
    std::size_t report = 0;
    std::unique_ptr<StreamDecoder> decoder;
};

// Packets of a source that no SDP announced, held until a second packet
// of it close in sequence shows it is a stream.
struct Candidate {
    int payload_type = 0;
    const char* found_by = "";
    std::int64_t first_us = 0;
    std::vector<std::pair<std::vector<std::uint8_t>, std::int64_t>> held;
    std::vector<std::uint16_t> sequences;
};

struct CallState {
    long sip = -1;                // SipCalls id, -1 for a call grouped by addresses
    std::size_t open_streams = 0;
    bool closed = false;
};

// Bounds that keep a hostile capture's memory in check: candidates hold at
// most 1024 x 8 packets of at most 2 kB (16 MB), and at most 10,000 streams
// are open at once (about 350 MB).
constexpr std::size_t kMaxCandidates = 1024;
constexpr std::size_t kMaxHeld = 8;
constexpr std::size_t kMaxHeldBytes = 2048;
constexpr std::size_t kMaxOpenStreams = 10000;
constexpr int kConfirmWindow = 16;                // sequence numbers apart, either way
constexpr std::int64_t kCandidateUs = 10'000'000; // a candidate is forgotten after this
constexpr std::size_t kMaxTracked = 4096;         // sources of other payload types followed
constexpr std::int64_t kSweepUs = 1'000'000;

class Extractor {
public:
    Extractor(const Options& options, Sink& sink, Report& report, int dlt)
        : options_(options), sink_(sink), report_(report), layers_(dlt) {}

    void frame(const Frame& f);
    void finish();

private:
    void datagram(const UdpDatagram& d, std::int64_t t);
    void sip(const SipMessage& m, std::int64_t t);
    void candidate(const UdpDatagram& d, std::int64_t t);
    void track_other(const UdpDatagram& d, const BrenvoRtpPacket& packet);
    OpenStream& open_stream(const StreamKey& key, int payload_type, const char* found_by,
                            const Announcement* announcement, bool announced_as_destination);
    void join_call(StreamReport& stream, const Announcement* announcement, bool announced_as_destination);
    long new_call(long sip);
    void end_stream(const StreamKey& key);
    void end_call(std::size_t call);
    void sweep(std::int64_t now);
    bool accepted_anywhere(int payload_type, const char*& found_by) const;
    // Gives the packet to the open stream of key; false when there is none
    // (or it had been idle too long, and has ended now).
    bool feed(const StreamKey& key, const std::uint8_t* p, std::size_t n, std::int64_t t);
    // The same for the stream that last took a packet of the flow.
    bool feed_flow(const Flow& flow, const std::uint8_t* p, std::size_t n, std::int64_t t);
    std::int64_t idle_us() const { return static_cast<std::int64_t>(options_.idle_timeout_s * 1e6); }

    const Options& options_;
    Sink& sink_;
    Report& report_;
    NetworkLayers layers_;
    SipCalls sip_;
    std::unordered_map<StreamKey, OpenStream, StreamKeyHash> open_;
    std::unordered_map<Flow, StreamKey, FlowHash> latest_on_flow_;
    std::unordered_map<StreamKey, Candidate, StreamKeyHash> candidates_;
    std::unordered_map<StreamKey, std::pair<std::uint16_t, int>, StreamKeyHash> others_;
    std::vector<CallState> calls_;
    std::int64_t now_ = 0;
    std::int64_t last_sweep_ = 0;
    bool any_frame_ = false;
};

void Extractor::frame(const Frame& f) {
    if (!any_frame_) {
        any_frame_ = true;
        report_.capture.first_us = f.time_us;
        now_ = last_sweep_ = f.time_us;
    }
    report_.capture.last_us = f.time_us;
    report_.capture.bytes += f.length;
    now_ = std::max(now_, f.time_us);
    if (now_ - last_sweep_ >= kSweepUs) {
        sweep(now_);
        last_sweep_ = now_;
    }
    UdpDatagram d;
    if (layers_.udp(f.data, f.caplen, f.time_us, d)) datagram(d, f.time_us);
}

void Extractor::datagram(const UdpDatagram& d, std::int64_t t) {
    const std::uint8_t* p = d.payload;
    const std::size_t n = d.size;
    if (looks_like_rtp(p, n)) {
        if (feed(StreamKey{d.flow, be32(p + 8)}, p, n, t)) return;
    }
    if (n > 0 && p[0] >= 'A' && p[0] <= 'Z') {
        SipMessage m;
        if (parse_sip(p, n, m)) {
            report_.capture.sip_messages++;
            sip(m, t);
            return;
        }
    }
    candidate(d, t);
}

bool Extractor::feed(const StreamKey& key, const std::uint8_t* p, std::size_t n, std::int64_t t) {
    const auto it = open_.find(key);
    if (it == open_.end()) return false;
    // A source silent for longer than the idle timeout (or a capture clock
    // that jumps ahead) starts a new stream, so no gap in the capture's
    // times becomes hours of audio.
    if (t - it->second.decoder->last_arrival_us() > idle_us()) {
        end_stream(key);
        return false;
    }
    it->second.decoder->push(p, n, t);
    return true;
}

bool Extractor::feed_flow(const Flow& flow, const std::uint8_t* p, std::size_t n, std::int64_t t) {
    const auto latest = latest_on_flow_.find(flow);
    return latest != latest_on_flow_.end() && feed(StreamKey(latest->second), p, n, t);
}

void Extractor::sip(const SipMessage& m, std::int64_t t) {
    sip_.take(m, t, [this](std::size_t id) {
        const long call = sip_.call(id).report_call;
        return call >= 0 && !report_.calls[static_cast<std::size_t>(call)].streams.empty();
    });
}

bool Extractor::accepted_anywhere(int payload_type, const char*& found_by) const {
    if (payload_type == BRENVO_RTP_PAYLOAD_TYPE) {
        found_by = "payload type 18";
        return true;
    }
    if (std::find(options_.payload_types.begin(), options_.payload_types.end(), payload_type) !=
        options_.payload_types.end()) {
        found_by = "--payload-type";
        return true;
    }
    return false;
}

void Extractor::candidate(const UdpDatagram& d, std::int64_t t) {
    const std::uint8_t* p = d.payload;
    const std::size_t n = d.size;
    if (!looks_like_rtp(p, n)) {
        // Not RTP of any source: a stream on this flow counts it as malformed.
        const bool rtcp = n >= 2 && p[1] >= 192 && p[1] <= 223;
        if (n == 0 || rtcp || !feed_flow(d.flow, p, n, t)) report_.capture.not_rtp++;
        return;
    }
    BrenvoRtpPacket packet;
    int status = Brenvo_rtp_parse(p, n, BRENVO_RTP_PAYLOAD_TYPE, &packet);
    const StreamKey key{d.flow, be32(p + 8)};
    const Announcement* announcement = sip_.announcement(d.flow.destination);
    bool as_destination = announcement != nullptr;
    if (announcement == nullptr) announcement = sip_.announcement(d.flow.source);
    const char* found_by = nullptr;
    int payload_type = packet.payload_type;
    bool ours = false, announced = false;
    if (status == BRENVO_RTP_OK || status == BRENVO_RTP_OTHER_PAYLOAD_TYPE) {
        if (announcement != nullptr && announcement->codec(payload_type) != nullptr) {
            ours = announced = true;
            found_by = "sdp";
        } else if (accepted_anywhere(payload_type, found_by)) {
            ours = true;
        }
        if (ours && payload_type != BRENVO_RTP_PAYLOAD_TYPE) status = Brenvo_rtp_parse(p, n, payload_type, &packet);
    }
    if (!ours) {
        if (status == BRENVO_RTP_OTHER_PAYLOAD_TYPE) {
            track_other(d, packet);
        } else if (!feed_flow(d.flow, p, n, t)) {
            report_.capture.not_rtp++;  // malformed, and no stream on the flow to count it
        }
        return;
    }
    if (status != BRENVO_RTP_OK) {
        // Of our payload type but malformed: the flow's stream counts it; before one, it confirms nothing.
        if (!feed_flow(d.flow, p, n, t)) report_.capture.unconfirmed++;
        return;
    }
    if (open_.size() >= kMaxOpenStreams) {
        report_.capture.streams_refused++;
        return;
    }
    if (announced) {
        open_stream(key, payload_type, found_by, announcement, as_destination).decoder->push(p, n, t);
        return;
    }
    auto it = candidates_.find(key);
    if (it != candidates_.end() && it->second.payload_type == payload_type) {
        Candidate& c = it->second;
        // Held packets from long before this one (a capture clock that
        // jumped) are not kept for the stream.
        while (!c.held.empty() && t - c.held.front().second > kCandidateUs) {
            report_.capture.unconfirmed++;
            c.held.erase(c.held.begin());
            c.sequences.erase(c.sequences.begin());
        }
        bool close = false;
        for (const std::uint16_t s : c.sequences) {
            const int apart = static_cast<std::int16_t>(static_cast<std::uint16_t>(packet.sequence - s));
            close = close || (apart != 0 && apart >= -kConfirmWindow && apart <= kConfirmWindow);
        }
        if (close) {
            Candidate held = std::move(c);
            candidates_.erase(it);
            OpenStream& s = open_stream(key, payload_type, held.found_by, announcement, as_destination);
            for (const auto& [bytes, arrival] : held.held) s.decoder->push(bytes.data(), bytes.size(), arrival);
            s.decoder->push(p, n, t);
            return;
        }
        if (c.held.size() == kMaxHeld) {
            report_.capture.unconfirmed++;
            c.held.erase(c.held.begin());
            c.sequences.erase(c.sequences.begin());
        }
        if (n > kMaxHeldBytes) {
            report_.capture.unconfirmed++;
            return;
        }
        c.held.emplace_back(std::vector<std::uint8_t>(p, p + n), t);
        c.sequences.push_back(packet.sequence);
        return;
    }
    if (it != candidates_.end()) {
        report_.capture.unconfirmed += it->second.held.size();
        candidates_.erase(it);
    }
    if (candidates_.size() >= kMaxCandidates) {
        // Crowded: the oldest goes.
        auto oldest = candidates_.begin();
        for (auto c = candidates_.begin(); c != candidates_.end(); ++c)
            if (c->second.first_us < oldest->second.first_us) oldest = c;
        report_.capture.unconfirmed += oldest->second.held.size();
        candidates_.erase(oldest);
    }
    if (n > kMaxHeldBytes) {
        report_.capture.unconfirmed++;
        return;
    }
    Candidate& c = candidates_[key];
    c.payload_type = payload_type;
    c.found_by = found_by;
    c.first_us = t;
    c.held.emplace_back(std::vector<std::uint8_t>(p, p + n), t);
    c.sequences.push_back(packet.sequence);
}

// Other payload types count as seen once a source sends two in sequence.
void Extractor::track_other(const UdpDatagram& d, const BrenvoRtpPacket& packet) {
    if (others_.size() >= kMaxTracked) others_.clear();
    const StreamKey key{d.flow, packet.ssrc};
    const auto it = others_.find(key);
    if (it != others_.end() && it->second.second == packet.payload_type &&
        static_cast<std::uint16_t>(it->second.first + 1) == packet.sequence)
        report_.capture.payload_types_seen[packet.payload_type]++;
    others_[key] = {packet.sequence, packet.payload_type};
}

long Extractor::new_call(long sip) {
    CallReport call;
    call.index = report_.calls.size();
    if (sip >= 0) call.sip_call_id = sip_.call(static_cast<std::size_t>(sip)).call_id;
    report_.calls.push_back(call);
    CallState state;
    state.sip = sip;
    calls_.push_back(state);
    return static_cast<long>(call.index);
}

void Extractor::join_call(StreamReport& stream, const Announcement* announcement, bool as_destination) {
    if (announcement != nullptr) {
        SipCall& sip = sip_.call(announcement->call);
        if (sip.report_call < 0) sip.report_call = new_call(static_cast<long>(announcement->call));
        stream.call = sip.report_call;
        // Media to where the caller receives is the callee's; media from there (symmetric RTP) the caller's.
        stream.caller = as_destination ? !announcement->by_caller : announcement->by_caller;
    } else {
        // Without SIP: the open streams of this flow and of the mirrored one.
        const auto same = latest_on_flow_.find(stream.flow);
        const auto mirror = latest_on_flow_.find(stream.flow.mirrored());
        if (same != latest_on_flow_.end()) {
            const StreamReport& other = report_.streams[open_.at(same->second).report];
            if (other.call >= 0) {
                stream.call = other.call;
                stream.caller = other.caller;
            }
        }
        if (stream.call < 0 && mirror != latest_on_flow_.end()) {
            StreamReport& other = report_.streams[open_.at(mirror->second).report];
            if (other.call < 0) {
                // The stream that came first is the caller's.
                other.call = new_call(-1);
                other.caller = true;
                report_.calls[static_cast<std::size_t>(other.call)].streams.push_back(other.index);
                calls_[static_cast<std::size_t>(other.call)].open_streams++;
            }
            stream.call = other.call;
            stream.caller = !other.caller;
        }
    }
    if (stream.call >= 0) {
        report_.calls[static_cast<std::size_t>(stream.call)].streams.push_back(stream.index);
        calls_[static_cast<std::size_t>(stream.call)].open_streams++;
    }
}

OpenStream& Extractor::open_stream(const StreamKey& key, int payload_type, const char* found_by,
                                   const Announcement* announcement, bool as_destination) {
    StreamReport& stream = report_.streams.emplace_back();
    stream.index = report_.streams.size() - 1;
    stream.flow = key.flow;
    stream.ssrc = key.ssrc;
    stream.payload_type = payload_type;
    stream.found_by = found_by;
    if (announcement != nullptr) {
        const SdpCodec* codec = announcement->codec(payload_type);
        if (codec != nullptr) stream.annexb = codec->annexb;
    }
    join_call(stream, announcement, as_destination);
    OpenStream& open = open_[key];
    open.report = stream.index;
    open.decoder = std::make_unique<StreamDecoder>(options_, stream, sink_);
    latest_on_flow_[key.flow] = key;
    sink_.stream_started(stream);
    return open;
}

void Extractor::end_stream(const StreamKey& key) {
    const auto it = open_.find(key);
    if (it == open_.end()) return;
    StreamReport& stream = report_.streams[it->second.report];
    it->second.decoder->finish();
    open_.erase(it);
    const auto latest = latest_on_flow_.find(key.flow);
    if (latest != latest_on_flow_.end() && latest->second == key) latest_on_flow_.erase(latest);
    sink_.stream_finished(stream);
    if (stream.call >= 0) {
        CallState& call = calls_[static_cast<std::size_t>(stream.call)];
        call.open_streams--;
        if (call.sip < 0 && call.open_streams == 0) end_call(static_cast<std::size_t>(stream.call));
    }
}

void Extractor::end_call(std::size_t index) {
    CallState& state = calls_[index];
    if (state.closed) return;
    CallReport& call = report_.calls[index];
    if (state.open_streams > 0) {
        std::vector<StreamKey> keys;
        for (const auto& [key, open] : open_)
            if (report_.streams[open.report].call == static_cast<long>(index)) keys.push_back(key);
        std::sort(keys.begin(), keys.end(), [&](const StreamKey& a, const StreamKey& b) {
            return open_.at(a).report < open_.at(b).report;
        });
        for (const StreamKey& k : keys) end_stream(k);
    }
    state.closed = true;
    bool any = false;
    std::int64_t start = 0;
    for (const std::size_t s : call.streams) {
        const StreamReport& stream = report_.streams[s];
        if (stream.samples == 0) continue;
        start = any ? std::min(start, stream.start_us) : stream.start_us;
        any = true;
    }
    call.start_us = start;
    call.samples = 0;
    for (const std::size_t s : call.streams) {
        const StreamReport& stream = report_.streams[s];
        if (stream.samples > 0) call.samples = std::max(call.samples, offset_in_call(stream, call) + stream.samples);
    }
    sink_.call_finished(call, report_);
}

void Extractor::sweep(std::int64_t now) {
    std::vector<StreamKey> idle;
    for (const auto& [key, open] : open_)
        if (now - open.decoder->last_arrival_us() > idle_us()) idle.push_back(key);
    std::sort(idle.begin(), idle.end(),
              [&](const StreamKey& a, const StreamKey& b) { return open_.at(a).report < open_.at(b).report; });
    for (const StreamKey& k : idle) end_stream(k);

    for (auto it = candidates_.begin(); it != candidates_.end();) {
        if (now - it->second.first_us > kCandidateUs) {
            report_.capture.unconfirmed += it->second.held.size();
            it = candidates_.erase(it);
        } else {
            ++it;
        }
    }
    std::vector<std::size_t> due;
    sip_.due(now, due);
    for (const std::size_t id : due) {
        const long call = sip_.call(id).report_call;
        sip_.close(id);
        if (call >= 0) end_call(static_cast<std::size_t>(call));
    }
}

void Extractor::finish() {
    layers_.finish();
    std::vector<std::pair<std::size_t, StreamKey>> left;
    for (const auto& [key, open] : open_) left.emplace_back(open.report, key);
    std::sort(left.begin(), left.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : left) end_stream(entry.second);
    for (std::size_t c = 0; c < calls_.size(); c++) end_call(c);
    for (const auto& entry : candidates_) report_.capture.unconfirmed += entry.second.held.size();
    candidates_.clear();
    report_.capture.layers = layers_.counts();
    report_.capture.fragments = layers_.fragment_counts();
    report_.capture.sip_calls = sip_.calls_seen();
}

}  // namespace

void check_options(const Options& options) {
    if (options.jitter_ms > 5000) throw Error("the jitter buffer's delay must be 0 to 5000 ms");
    if (options.adaptive && (options.jitter_ms < 20 || options.jitter_ms > 500))
        throw Error("an adaptive jitter buffer starts at 20 to 500 ms");
    if (!(options.idle_timeout_s >= 1 && options.idle_timeout_s <= 86400))
        throw Error("the idle timeout must be 1 to 86400 s");
    for (const int pt : options.payload_types)
        if (pt < 0 || pt > 127) throw Error("payload types are 0 to 127, not " + std::to_string(pt));
}

namespace {

Report extract_from(PcapReader& reader, const std::string& path, std::int64_t size, const Options& options,
                    Sink& sink, const Progress& progress) {
    if (!link_type_supported(reader.link_type()))
        throw Error(path + ": link type " + reader.link_type_name() + " (" + std::to_string(reader.link_type()) +
                    ") is not one this reads (Ethernet, Linux cooked v1 and v2, raw IP, loopback)");
    Report report;
    report.options = options;
    report.capture.path = path;
    report.capture.format = reader.format();
    report.capture.link_type = reader.link_type_name();
    Extractor extractor(report.options, sink, report, reader.link_type());
    Frame frame;
    while (reader.next(frame)) {
        extractor.frame(frame);
        if (progress && reader.frames() % 4096 == 0) progress(reader.position(), size);
    }
    extractor.finish();
    report.capture.frames = reader.frames();
    report.capture.stopped = reader.stopped();
    return report;
}

}  // namespace

Report extract(const std::string& path, const Options& options, Sink& sink, const Progress& progress) {
    check_options(options);
    PcapReader reader(path);
    struct stat st;
    const std::int64_t size = path != "-" && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
    return extract_from(reader, path, size, options, sink, progress);
}

Report extract(std::FILE* file, const std::string& name, const Options& options, Sink& sink,
               const Progress& progress) {
    try {
        check_options(options);
    } catch (...) {
        std::fclose(file);
        throw;
    }
    PcapReader reader(file, name);
    return extract_from(reader, name, -1, options, sink, progress);
}

}  // namespace brenvo::capture
