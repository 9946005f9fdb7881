// rtp_replay: runs the RTP layer's C functions on a script read from standard
// input and prints what they return, one JSON array a line, so that another
// build of the layer (the npm package's WebAssembly module) can be checked
// against this one call by call.
//
//   rtp_replay parse PAYLOAD_TYPE
//       a packet per line in hex (an empty line is a zero-length packet);
//       prints [status, the packet's fields (rtp/field_lists.h)].
//   rtp_replay packetize PTIME_MS PAYLOAD_TYPE SSRC FIRST_SEQUENCE FIRST_TIMESTAMP
//       lines "speech HEX", "sid HEX", "silence" or "flush"; prints
//       [status, "packet hex"] per line.
//   rtp_replay play MODE ADAPTIVE DELAY_MS MIN_DELAY_MS MAX_DELAY_MS MAX_GAP_MS MAX_CONCEAL_MS SAMPLES_FILE
//       MODE 1 by arrival, 2 by timestamp; lines "push ARRIVAL_US HEX",
//       "pull NOW_US" or "finish"; prints ["push", status], ["pull", status,
//       the decision's fields] and at the end ["stats", the statistics'
//       fields] (rtp/field_lists.h). Every decision is rendered through one
//       decoder, its samples appended to SAMPLES_FILE as 16-bit
//       little-endian.
// Exits 2 on a malformed script or a refused call that the script did not
// ask for.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "brenvo.h"
#include "brenvo_rtp.h"
#include "field_lists.h"

namespace {

using Bytes = std::vector<unsigned char>;

[[noreturn]] void fail(const std::string& why) {
    std::cerr << "rtp_replay: " << why << "\n";
    std::exit(2);
}

Bytes from_hex(const std::string& hex) {
    if (hex.size() % 2) fail("odd-length hex: " + hex);
    Bytes out;
    for (std::size_t i = 0; i < hex.size(); i += 2) out.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string to_hex(const unsigned char* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < size; i++) {
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

// One JSON array of numbers and strings.
class Line {
public:
    Line& operator<<(double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", v);
        return item(text);
    }
    Line& operator<<(const std::string& s) { return item("\"" + s + "\""); }
    Line& operator<<(const char* s) { return *this << std::string(s); }
    // Takes the values of a field list.
    void operator()(double v) { *this << v; }
    ~Line() { std::cout << "[" << items_ << "]\n"; }

private:
    Line& item(const std::string& text) {
        if (!items_.empty()) items_ += ",";
        items_ += text;
        return *this;
    }
    std::string items_;
};

unsigned long number(const char* arg) { return std::strtoul(arg, nullptr, 10); }

void parse(int payload_type) {
    for (std::string hex; std::getline(std::cin, hex);) {
        const Bytes b = from_hex(hex);
        BrenvoRtpPacket p;
        const int status = Brenvo_rtp_parse(b.data(), b.size(), payload_type, &p);
        Line line;
        line << status;
        brenvo::rtp::packet_fields(p, line);
    }
}

void packetize(char** args) {
    BrenvoRtpPacketizerConfig config;
    Brenvo_rtp_packetizer_defaults(&config);
    config.ptime_ms = static_cast<unsigned>(number(args[0]));
    config.payload_type = static_cast<int>(number(args[1]));
    config.given = BRENVO_RTP_GIVEN_SSRC | BRENVO_RTP_GIVEN_SEQUENCE | BRENVO_RTP_GIVEN_TIMESTAMP;
    config.ssrc = static_cast<std::uint32_t>(number(args[2]));
    config.first_sequence = static_cast<std::uint16_t>(number(args[3]));
    config.first_timestamp = static_cast<std::uint32_t>(number(args[4]));
    unsigned long h = 0;
    if (Brenvo_rtp_init_packetizer(&config, &h) != BRENVO_RTP_OK) fail("packetizer refused");
    for (std::string text; std::getline(std::cin, text);) {
        std::istringstream in(text);
        std::string op, hex;
        in >> op >> hex;
        const Bytes frame = from_hex(hex);
        unsigned char packet[BRENVO_RTP_MAX_PACKET_BYTES];
        std::size_t size = 0;
        int status;
        if (op == "speech") status = Brenvo_rtp_packetize(h, BRENVO_RTP_SPEECH, frame.data(), packet, sizeof packet, &size);
        else if (op == "sid") status = Brenvo_rtp_packetize(h, BRENVO_RTP_SID, frame.data(), packet, sizeof packet, &size);
        else if (op == "silence") status = Brenvo_rtp_packetize(h, BRENVO_RTP_SILENCE, nullptr, packet, sizeof packet, &size);
        else if (op == "flush") status = Brenvo_rtp_packetizer_flush(h, packet, sizeof packet, &size);
        else fail("unknown step: " + text);
        Line() << status << to_hex(packet, size);
    }
    Brenvo_rtp_release_packetizer(h);
}

void play(char** args) {
    BrenvoRtpPlayoutConfig config;
    Brenvo_rtp_playout_defaults(&config, static_cast<int>(number(args[0])));
    config.adaptive = static_cast<int>(number(args[1]));
    config.delay_ms = static_cast<unsigned>(number(args[2]));
    config.min_delay_ms = static_cast<unsigned>(number(args[3]));
    config.max_delay_ms = static_cast<unsigned>(number(args[4]));
    config.max_gap_ms = static_cast<unsigned>(number(args[5]));
    config.max_conceal_ms = static_cast<unsigned>(number(args[6]));
    std::FILE* samples_file = std::fopen(args[7], "wb");
    if (!samples_file) fail(std::string("cannot write ") + args[7]);
    unsigned long h = 0;
    if (Brenvo_rtp_init_playout(&config, &h) != BRENVO_RTP_OK) fail("playout refused its settings");
    const unsigned long decoder = Brenvo_init_decoder();
    for (std::string text; std::getline(std::cin, text);) {
        std::istringstream in(text);
        std::string op, hex;
        long long time = 0;
        in >> op >> time >> hex;
        if (op == "push") {
            const Bytes b = from_hex(hex);
            Line() << "push" << Brenvo_rtp_playout_push(h, b.data(), b.size(), time);
        } else if (op == "pull") {
            BrenvoRtpDecision d{};
            const int status = Brenvo_rtp_playout_pull(h, time, &d);
            {
                Line line;
                line << "pull" << status;
                brenvo::rtp::decision_fields(d, line);
            }
            if (status != BRENVO_RTP_OK) continue;
            short samples[BRENVO_FRAME_SAMPLES];
            if (Brenvo_rtp_render(decoder, &d, samples) != BRENVO_RTP_OK) fail("render refused a decision");
            for (short s : samples) {
                const unsigned char le[2] = {static_cast<unsigned char>(s & 0xFF), static_cast<unsigned char>((s >> 8) & 0xFF)};
                std::fwrite(le, 1, 2, samples_file);
            }
        } else if (op == "finish") {
            Brenvo_rtp_playout_finish(h);
        } else {
            fail("unknown step: " + text);
        }
    }
    BrenvoRtpStats s;
    Brenvo_rtp_playout_stats(h, &s);
    {
        Line line;
        line << "stats";
        brenvo::rtp::stats_fields(s, line);
    }
    Brenvo_rtp_release_playout(h);
    Brenvo_release_decoder(decoder);
    if (std::fclose(samples_file) != 0) fail("cannot write the samples");
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "parse" && argc == 3) parse(static_cast<int>(number(argv[2])));
    else if (what == "packetize" && argc == 7) packetize(argv + 2);
    else if (what == "play" && argc == 10) play(argv + 2);
    else fail("usage: rtp_replay parse PT | packetize PTIME PT SSRC SEQ TS | play MODE ADAPTIVE DELAY MIN MAX GAP CONCEAL SAMPLES");
    std::cout.flush();
    return std::cout ? 0 : 2;
}
