/*
 * Setup gives each stream a Direction holding its own packetizer, addresses, ports and place in
 * the looped frames; the write loop then steps through packet times and, inside each, through the
 * streams. Offsets stay below one packet time, so records reach the file in time order. Starting
 * values come from the capture_ functions, which a caller can use to work out what a stream
 * carries. No clock or random source is read.
 */
#include "call_capture.h"

#include <pcap/pcap.h>

#include <cstring>
#include <memory>

#include "brenvo_rtp.h"

namespace brenvo_test {

std::uint32_t capture_ssrc(int stream) { return 0x10000000u + static_cast<std::uint32_t>(stream) * 0x01010101u; }
// Starts near the top so numbers wrap early: stream 6 starts at 65042, and its 500th packet
// carries 5.
std::uint16_t capture_first_sequence(int stream) { return static_cast<std::uint16_t>(65000 + stream * 7); }
// Stream 0 wraps after 65536 samples, about 8.2 seconds at 8 kHz.
std::uint32_t capture_first_timestamp(int stream) { return 0xFFFF0000u + static_cast<std::uint32_t>(stream) * 1000; }
std::size_t capture_first_frame(int stream, std::size_t frames) {
    return frames == 0 ? 0 : (static_cast<std::size_t>(stream) * 977) % frames;
}

namespace {

struct Direction {
    unsigned long packetizer = 0;
    std::uint8_t src[4], dst[4];
    std::uint16_t sport, dport;
    std::size_t next_frame;
    // Shift within each packet time: four streams at 20 ms get 0, 5000, 10000 and 15000
    // microseconds.
    std::int64_t offset_us;
};

void put16(unsigned char* p, unsigned v) {
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

// Ethernet, IPv4 (checksum made), UDP (no checksum) around one payload.
std::size_t frame_of(const Direction& d, const unsigned char* payload, std::size_t size, unsigned char* out,
                     std::uint16_t id) {
    // Clears the 14 + 20 + 8 header bytes of the reused buffer. The IP checksum field must be zero
    // while it is summed, and a zero UDP checksum means none was made.
    std::memset(out, 0, 42);
    out[0] = 0x02; out[5] = 0x02;   // locally administered addresses
    out[6] = 0x02; out[11] = 0x01;
    put16(out + 12, 0x0800);
    unsigned char* ip = out + 14;
    ip[0] = 0x45;
    put16(ip + 2, static_cast<unsigned>(28 + size));
    put16(ip + 4, id);
    ip[8] = 64;
    ip[9] = 17;
    std::memcpy(ip + 12, d.src, 4);
    std::memcpy(ip + 16, d.dst, 4);
    // Summed only once every other IP field is set. Carries fold back in: 0x2A3F1 becomes 0xA3F3,
    // stored inverted as 0x5C0C.
    unsigned long sum = 0;
    for (int i = 0; i < 20; i += 2) sum += static_cast<unsigned>(ip[i]) << 8 | ip[i + 1];
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    put16(ip + 10, static_cast<unsigned>(~sum & 0xFFFF));
    unsigned char* udp = ip + 20;
    put16(udp, d.sport);
    put16(udp + 2, d.dport);
    put16(udp + 4, static_cast<unsigned>(8 + size));
    std::memcpy(udp + 8, payload, size);
    return 42 + size;
}

}  // namespace

std::string write_call_capture(const std::string& path, const CallCaptureSettings& settings,
                               const std::vector<unsigned char>& frames) {
    const std::size_t frame_count = frames.size() / BRENVO_FRAME_BYTES;
    if (frame_count == 0) return "no frames";
    std::unique_ptr<pcap_t, void (*)(pcap_t*)> dead(pcap_open_dead(DLT_EN10MB, 65535), pcap_close);
    if (!dead) return "pcap_open_dead failed";
    // Declared after the dead handle, so it is closed before the handle it was opened from.
    std::unique_ptr<pcap_dumper_t, void (*)(pcap_dumper_t*)> dump(pcap_dump_open(dead.get(), path.c_str()),
                                                                   pcap_dump_close);
    if (!dump) return path + ": " + pcap_geterr(dead.get());

    // One-way captures number streams by call, so every stream is then a caller's.
    const int per_call = settings.one_way ? 1 : 2;
    const int streams = settings.calls * per_call;
    std::vector<Direction> dirs(static_cast<std::size_t>(streams));
    std::string error;
    for (int s = 0; s < streams && error.empty(); s++) {
        Direction& d = dirs[static_cast<std::size_t>(s)];
        const int call = s / per_call;
        const bool caller = s % per_call == 0;
        // The last octet stays within 1 to 250: call 260 gets 1 and 11 as its last two.
        const std::uint8_t a[4] = {10, 1, static_cast<std::uint8_t>(call / 250), static_cast<std::uint8_t>(call % 250 + 1)};
        const std::uint8_t b[4] = {10, 2, static_cast<std::uint8_t>(call / 250), static_cast<std::uint8_t>(call % 250 + 1)};
        std::memcpy(d.src, caller ? a : b, 4);
        std::memcpy(d.dst, caller ? b : a, 4);
        const auto caller_port = static_cast<std::uint16_t>(settings.caller_port + 2 * call);
        const auto callee_port = static_cast<std::uint16_t>(settings.callee_port + 2 * call);
        d.sport = caller ? caller_port : callee_port;
        d.dport = caller ? callee_port : caller_port;
        d.next_frame = capture_first_frame(s, frame_count);
        // Spread over the packet time, so packets of all streams interleave.
        d.offset_us = static_cast<std::int64_t>(s) * settings.ptime_ms * 1000 / streams;
        BrenvoRtpPacketizerConfig config;
        Brenvo_rtp_packetizer_defaults(&config);
        config.ptime_ms = settings.ptime_ms;
        config.payload_type = settings.payload_type;
        config.given = BRENVO_RTP_GIVEN_SSRC | BRENVO_RTP_GIVEN_SEQUENCE | BRENVO_RTP_GIVEN_TIMESTAMP;
        config.ssrc = capture_ssrc(s);
        config.first_sequence = capture_first_sequence(s);
        config.first_timestamp = capture_first_timestamp(s);
        if (Brenvo_rtp_init_packetizer(&config, &d.packetizer) != BRENVO_RTP_OK) error = "packetizer refused";
    }
    // Counts whole packets only: 10 seconds at 20 ms is 1000 frames, or 500 packets. Needs
    // ptime_ms of at least 10.
    const std::int64_t packet_times = static_cast<std::int64_t>(settings.seconds * 100) / (settings.ptime_ms / 10);
    const unsigned frames_per_packet = settings.ptime_ms / 10;
    unsigned char packet[BRENVO_RTP_MAX_PACKET_BYTES];
    unsigned char frame[64 + BRENVO_RTP_MAX_PACKET_BYTES];
    std::uint16_t ip_id = 1;
    for (std::int64_t k = 0; k < packet_times && error.empty(); k++) {
        for (Direction& d : dirs) {
            std::size_t size = 0;
            // The packetizer reports a size once a packet is full, so the last call's size counts.
            for (unsigned f = 0; f < frames_per_packet; f++) {
                const unsigned char* bits = frames.data() + d.next_frame * BRENVO_FRAME_BYTES;
                d.next_frame = (d.next_frame + 1) % frame_count;
                Brenvo_rtp_packetize(d.packetizer, BRENVO_RTP_SPEECH, bits, packet, sizeof packet, &size);
            }
            if (size == 0) continue;
            // With two streams at 20 ms, stream 1's packet 3 falls 60000 + 10000 microseconds
            // after the start.
            const std::int64_t t = settings.start_us + k * settings.ptime_ms * 1000 + d.offset_us;
            pcap_pkthdr header;
            header.ts.tv_sec = static_cast<time_t>(t / 1000000);
            header.ts.tv_usec = static_cast<suseconds_t>(t % 1000000);
            header.caplen = header.len = static_cast<bpf_u_int32>(frame_of(d, packet, size, frame, ip_id++));
            pcap_dump(reinterpret_cast<u_char*>(dump.get()), &header, frame);
        }
    }
    // Runs after a failed setup too, so packetizers already made are released.
    for (Direction& d : dirs) Brenvo_rtp_release_packetizer(d.packetizer);
    // pcap_dump returns nothing, so buffered write errors surface at this flush; an earlier error
    // is kept.
    if (error.empty() && pcap_dump_flush(dump.get()) != 0) error = path + ": cannot write";
    return error;
}

}  // namespace brenvo_test
