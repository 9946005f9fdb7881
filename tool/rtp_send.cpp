// brenvo rtp send: a file as RTP over UDP, paced in real time on the
// packets' timestamps (or as fast as possible), with packets dropped by the
// tool's loss model.
#include <getopt.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "audio_error.h"
#include "brenvo_rtp.hpp"
#include "console.h"
#include "frame_source.h"
#include "loss_model.h"
#include "option_values.h"
#include "rtp_live.h"
#include "udp_socket.h"

namespace brenvo_tool {

namespace {

const char* const kHelp =
    "Usage: brenvo rtp send [OPTION]... FILE ADDRESS:PORT\n"
    "Send FILE as RTP over UDP to ADDRESS:PORT, in real time: each packet\n"
    "leaves when its timestamp is due, counted from the first. Payload type 18\n"
    "(G729 in SDP), 8000 Hz clock, the marker bit on the first packet.\n"
    "\n"
    "FILE is audio as 'brenvo encode' reads it (WAV, FLAC, AIFF, Ogg/Vorbis, ...\n"
    "at any rate and channel count, coded into the frames that 'brenvo encode'\n"
    "makes), or 10-byte frames with --frames; - is standard input. ADDRESS is\n"
    "an IPv4 address, an IPv6 address in brackets ([::1]:5004) or a name.\n"
    "\n"
    "  -r, --raw              FILE is raw 16-bit PCM at 8 kHz in host byte order\n"
    "                         (the default for names ending .raw or .pcm)\n"
    "  -f, --frames           FILE holds 10-byte frames, as 'brenvo encode' writes\n"
    "      --ptime=MS         10 ms frames per packet, as milliseconds: 10 to 200,\n"
    "                         a multiple of 10 (default 20)\n"
    "      --ssrc=N           the stream's SSRC, 0 to 4294967295 or 0x hexadecimal\n"
    "                         (default: random, as are the first sequence number\n"
    "                         and timestamp)\n"
    "  -p, --payload-type=PT  0 to 127 (default 18), for a dynamic one from SDP\n"
    "      --fast             send as fast as possible, not in real time\n"
    "\n"
    "Packet loss (the frame-loss model of 'brenvo roundtrip', one draw a packet;\n"
    "a dropped packet's sequence number is skipped, as on a lossy network):\n"
    "  -l, --loss=PERCENT     drop PERCENT of the packets (default 0), independently\n"
    "  -b, --burst=MEAN       drop them in bursts of MEAN packets on average\n"
    "  -s, --seed=N           seed of the losses (default: random, and reported)\n"
    "\n"
    "  -q, --quiet            no progress display and no notes\n"
    "  -h, --help             show this help and exit\n"
    "\n"
    "Standard error tells the SSRC, the sequence numbers and what was sent.\n"
    "Exit status: 0 when every packet was sent, 1 on a failure, 2 for wrong usage.\n";

const char* const kShort = ":rfp:l:b:s:qh";

// These start at 1000, above any character code, so a long-only option can't be taken for a short
// one's letter in parse's switch.
enum LongOnly { kSsrc = 1000, kPtime, kFast };

const option kLong[] = {
    {"raw", no_argument, nullptr, 'r'},
    {"frames", no_argument, nullptr, 'f'},
    {"ptime", required_argument, nullptr, kPtime},
    {"ssrc", required_argument, nullptr, kSsrc},
    {"payload-type", required_argument, nullptr, 'p'},
    {"fast", no_argument, nullptr, kFast},
    {"loss", required_argument, nullptr, 'l'},
    {"burst", required_argument, nullptr, 'b'},
    {"seed", required_argument, nullptr, 's'},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

struct SendLine {
    std::string input;
    Endpoint destination;
    std::string destination_text;
    bool raw = false, frames = false, fast = false, quiet = false, seed_given = false;
    brenvo::rtp::PacketizerConfig packetizer = brenvo::rtp::packetizer_defaults();
    brenvo::audio::LossSettings loss;
};

Parse parse(int argc, char* argv[], SendLine& line, std::string& message) {
    opterr = 0;
    optind = 1;
    double number = 0;
    unsigned long long ssrc = 0;
    char* end = nullptr;
    for (int opt; (opt = getopt_long(argc, argv, kShort, kLong, nullptr)) != -1;) {
        if (option_refused(opt, argv, message)) return Parse::UsageError;
        switch (opt) {
            case 'h': std::fputs(kHelp, stdout); return Parse::Done;
            case 'q': line.quiet = true; break;
            case 'r': line.raw = true; break;
            case 'f': line.frames = true; break;
            case kFast: line.fast = true; break;
            case kPtime:
                // Dividing, truncating and multiplying again finds values off the 10 ms grid: 25
                // gives 20 and is refused, 30 gives 30.
                if (!parse_number(optarg, 10, BRENVO_RTP_MAX_FRAMES * 10, number) || number != 10 * static_cast<int>(number / 10)) {
                    message = "--ptime needs 10 to 200 ms in steps of 10, not '" + std::string(optarg) + "'";
                    return Parse::UsageError;
                }
                line.packetizer.ptime_ms = static_cast<unsigned>(number);
                break;
            case kSsrc:
                // strtoull reports an overflow only through errno and never clears it, so an old
                // value would look like a failure.
                errno = 0;
                // Decimal, or hexadecimal after 0x (a leading 0 is no octal here).
                ssrc = std::strtoull(optarg, &end, optarg[0] == '0' && (optarg[1] == 'x' || optarg[1] == 'X') ? 16 : 10);
                // The minus sign is tested apart because strtoull accepts it and wraps the value.
                // A bare 0x is refused too: only the 0 is read, and end stops at the x.
                if (errno != 0 || end == optarg || *end != '\0' || optarg[0] == '-' || ssrc > 0xFFFFFFFFull) {
                    message = "--ssrc needs a number from 0 to 4294967295 (or 0x hexadecimal), not '" +
                              std::string(optarg) + "'";
                    return Parse::UsageError;
                }
                line.packetizer.ssrc = static_cast<std::uint32_t>(ssrc);
                // 0 is an SSRC like any other, so a flag, not the value, tells the packetizer that
                // one was given.
                line.packetizer.given |= BRENVO_RTP_GIVEN_SSRC;
                break;
            case 'p':
                if (!parse_payload_type(optarg, line.packetizer.payload_type, message)) return Parse::UsageError;
                break;
            case 'l':
            case 'b':
            case 's':
                if (!parse_loss_option(opt, optarg, line.loss, message)) return Parse::UsageError;
                // Remembered apart from the seed's value, so that run_rtp_send draws a random one
                // only when -s was not given.
                line.seed_given = line.seed_given || opt == 's';
                break;
        }
    }
    if (line.raw && line.frames) {
        message = "--raw and --frames say different things about FILE";
        return Parse::UsageError;
    }
    if (argc - optind != 2) {
        message = argc - optind < 2 ? "send needs a file and an address (FILE ADDRESS:PORT)" : "too many arguments";
        return Parse::UsageError;
    }
    line.input = argv[optind];
    line.destination_text = argv[optind + 1];
    // false refuses port 0, which cannot be a destination.
    if (!parse_endpoint(line.destination_text, false, line.destination, message)) return Parse::UsageError;
    // Checked after the loop, when all the loss options are known in whatever order they came; an
    // empty message means no problem.
    message = loss_options_problem(line.loss);
    return message.empty() ? Parse::Run : Parse::UsageError;
}

// Sleeps until the monotonic clock reaches us.
void sleep_until(std::int64_t us) {
    // 1234567 microseconds become 1 s and 234567000 ns.
    timespec t{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000 * 1000)};
    // The deadline is absolute, so a sleep cut short by a signal is repeated with the same t, and
    // one already past returns at once. A late packet therefore does not delay those after it.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

// Sends one source as one stream. run cuts the source's batches into frames and feeds them to
// packetizer_, and send takes each finished packet through the loss model, the wait for its time
// and the socket. An object serves one call of run, since frames_, packets_ and the stream's
// numbering carry on.
class Sender {
public:
    Sender(const SendLine& line, Console& console)
        : line_(line), console_(console), packetizer_(line.packetizer), loss_(line.loss) {}

    // Sends every frame of source; false (with a message shown) on failure.
    bool run(FrameSource& source);

private:
    bool send(const unsigned char* packet, std::size_t size, std::uint64_t first_frame);
    void show_progress(std::int64_t total_frames);
    std::string summary() const;

    const SendLine& line_;
    Console& console_;
    UdpSocket socket_;
    brenvo::rtp::Packetizer packetizer_;
    brenvo::audio::LossModel loss_;
    std::int64_t start_us_ = 0;
    std::int64_t last_progress_us_ = 0;
    std::uint64_t frames_ = 0;  // given to the packetizer
    std::uint64_t packets_ = 0, dropped_ = 0;
};

// Each packet takes one draw from the loss model, in stream order. A lost one counts as success:
// the packetizer has already given it a sequence number, so the receiver sees a gap. Its wait is
// skipped without upsetting the pace, as due times count from start_us_: packets of two frames
// start at frames 0, 2 and 4 and are due at 0, 20 and 40 ms.
bool Sender::send(const unsigned char* packet, std::size_t size, std::uint64_t first_frame) {
    packets_++;
    if (loss_.next_lost()) {
        dropped_++;
        return true;
    }
    // Packet times follow the timestamps: 10 ms a frame from the first packet.
    if (!line_.fast) sleep_until(start_us_ + static_cast<std::int64_t>(first_frame) * 10000);
    if (socket_.send_to(line_.destination, packet, size)) return true;
    console_.message("cannot send to " + endpoint_text(line_.destination) + ": " + std::strerror(errno));
    return false;
}

// Redraws at most ten times a second. A frame is 10 ms, so 6000 frames read as one minute; the
// total is left out unless it is above 0.
void Sender::show_progress(std::int64_t total_frames) {
    const std::int64_t now = monotonic_us();
    if (now - last_progress_us_ < 100000) return;
    last_progress_us_ = now;
    std::string text = clock_time(static_cast<double>(frames_) / 100);
    if (total_frames > 0) text += " of " + clock_time(static_cast<double>(total_frames) / 100);
    text += " sent, " + std::to_string(packets_ - dropped_) + " packets";
    if (dropped_ > 0) text += " (" + std::to_string(dropped_) + " dropped)";
    console_.progress(text);
}

// Belongs at the end of run, since next_sequence is then one past the last packet's.
std::string Sender::summary() const {
    const brenvo::rtp::PacketizerInfo info = packetizer_.info();
    char text[320];
    // The 16-bit cast makes the numbers wrap as RTP's do: with next_sequence 0 the last one is
    // 65535, where plain arithmetic would give -1. Dropped packets are inside the range.
    std::snprintf(text, sizeof text,
                  "sent %llu of %llu packets (%llu frames, %.2f s) to %s: ssrc 0x%08x, sequence numbers %u to %u, "
                  "first timestamp %u",
                  static_cast<unsigned long long>(packets_ - dropped_), static_cast<unsigned long long>(packets_),
                  static_cast<unsigned long long>(frames_), static_cast<double>(frames_) / 100,
                  endpoint_text(line_.destination).c_str(), info.ssrc, static_cast<unsigned>(info.first_sequence),
                  static_cast<unsigned>(static_cast<std::uint16_t>(info.next_sequence - 1)), info.first_timestamp);
    std::string s = text;
    if (dropped_ > 0) s += "; " + std::to_string(dropped_) + " dropped by the loss model";
    return s;
}

bool Sender::run(FrameSource& source) {
    std::string message;
    if (!socket_.open_for(line_.destination, message)) {
        console_.message(message);
        return false;
    }
    // The SSRC is settled when packetizer_ is built, random or given, so it can be announced
    // before the first packet.
    const brenvo::rtp::PacketizerInfo info = packetizer_.info();
    if (!line_.quiet) {
        const std::string conversion = source.conversion();
        if (!conversion.empty()) console_.message(source.name() + ": " + conversion);
        char ssrc[16];
        std::snprintf(ssrc, sizeof ssrc, "0x%08x", info.ssrc);
        console_.message("sending " + source.name() + " to " + endpoint_text(line_.destination) + " as ssrc " + ssrc +
                         ", " + std::to_string(line_.packetizer.ptime_ms) + " ms a packet" +
                         (line_.fast ? ", as fast as it goes" : ", in real time"));
        if (line_.loss.loss_percent > 0) console_.message(loss_description(line_.loss, "packet"));
    }
    unsigned char packet[BRENVO_RTP_MAX_PACKET_BYTES];
    std::vector<std::uint8_t> frames;
    std::uint64_t packet_start = 0;  // the frame that opens the packet being filled
    // Set after the notes, so that the time spent on them does not make the first packets late.
    start_us_ = monotonic_us();
    while (source.next(frames)) {
        for (std::size_t at = 0; at < frames.size(); at += BRENVO_FRAME_BYTES) {
            // speech returns 0 while the packet is still filling and its size once it is full; at
            // 20 ms a packet that is every second frame.
            const std::size_t size = packetizer_.speech(
                brenvo::View<const unsigned char>(frames.data() + at, BRENVO_FRAME_BYTES), packet);
            frames_++;
            if (size == 0) continue;
            // packet_start must still be the frame this packet opened with, so it moves on to
            // frames_ only after the send.
            if (!send(packet, size, packet_start)) return false;
            packet_start = frames_;
            if (!line_.quiet) show_progress(source.total_frames());
        }
    }
    // Sends the frames of a last packet that never filled: with 5 frames at 20 ms, frame 4 goes
    // out alone, due at 40 ms. With nothing left, size is 0 and no packet is sent.
    if (const std::size_t size = packetizer_.flush(packet); size > 0 && !send(packet, size, packet_start)) return false;
    console_.clear_progress();
    // Empty input is a failure, so the command ends with status 1 and not with a summary of no
    // packets.
    if (frames_ == 0) {
        console_.message(source.name() + ": nothing to send");
        return false;
    }
    if (!line_.quiet) console_.message(summary());
    return true;
}

}  // namespace

int run_rtp_send(int argc, char* argv[]) {
    SendLine line;
    std::string message;
    if (const int status = usage_status("send", parse(argc, argv, line, message), message); status >= 0) return status;
    Console console(!line.quiet && isatty(STDERR_FILENO));
    // Must come before Sender is built, since its loss model takes line.loss in the constructor;
    // the note on the losses reads the same settings.
    if (!line.seed_given) line.loss.seed = random_seed();
    // Source and sender are built inside the call, so that an exception from either constructor is
    // also shown as a failure and gives status 1.
    return run_showing_failures(console, [&] {
        FrameSource source(line.input, line.frames, line.raw);
        Sender sender(line, console);
        return sender.run(source) ? 0 : 1;
    });
}

}  // namespace brenvo_tool
