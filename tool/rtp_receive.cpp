// brenvo rtp receive: RTP from a UDP port through a playout buffer by
// arrival, fed the kernel's receive times, into an audio file; ends on a
// duration, an idle timeout or Ctrl-C, with a report of the stream.
#include <getopt.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "arrival_playout.h"
#include "audio_error.h"
#include "console.h"
#include "file_formats.h"
#include "input_file.h"
#include "option_values.h"
#include "rtp_live.h"
#include "sound_output.h"
#include "temporary_files.h"
#include "udp_socket.h"

namespace brenvo_tool {

namespace {

const char* const kHelp =
    "Usage: brenvo rtp receive [OPTION]... ADDRESS:PORT OUT\n"
    "  or:  brenvo rtp receive [OPTION]... ADDRESS:PORT -o OUT\n"
    "Receive RTP (payload type 18, G729 in SDP) on ADDRESS:PORT over UDP and\n"
    "write what a phone would play through its jitter buffer to OUT, from the\n"
    "stream's first frame on: each packet is taken with the time the system\n"
    "received it. OUT is WAV for a name ending .wav (FLAC, AIFF, AU, Ogg for\n"
    "theirs), raw 16-bit PCM at 8 kHz for .raw, .pcm or no ending; - is\n"
    "standard output. ADDRESS is an IPv4 address, an IPv6 address in brackets\n"
    "([::1]:5004), a name, or 0.0.0.0 or [::] for every local one; port 0 lets\n"
    "the system pick a port, which is shown.\n"
    "\n"
    "Receiving ends after --duration, once no packet has come for --idle, or\n"
    "on Ctrl-C (or SIGTERM): OUT is then completed with what was received. A\n"
    "second Ctrl-C abandons it: no OUT is written.\n"
    "\n"
    "  -o, --output=OUT        write to OUT (the same as OUT after the address)\n"
    "  -n, --no-clobber        never replace an existing OUT: with one there,\n"
    "                          nothing is received, with a note\n"
    "      --duration=SECONDS  take the packets that come in SECONDS from the\n"
    "                          first one\n"
    "      --idle=SECONDS      stop once no packet has come for SECONDS (from the\n"
    "                          start while none has)\n"
    "      --jitter-buffer=MS  how long the jitter buffer holds a talkspurt's first\n"
    "                          frame, 0 to 5000 ms (default 60); packets later than\n"
    "                          that are played as lost\n"
    "      --adaptive          adapt the delay at each talkspurt to the transit\n"
    "                          times seen (20 to 500 ms, starting at MS)\n"
    "  -p, --payload-type=PT   the payload type to play, 0 to 127 (default 18)\n"
    "  -q, --quiet             no notes, progress display or report\n"
    "  -h, --help              show this help and exit\n"
    "\n"
    "At the end, standard error shows the stream's statistics (RFC 3550 loss\n"
    "and jitter, duplicates, reordered and late packets, what was played).\n"
    "A regular OUT is written under a temporary name and renamed into place\n"
    "when complete; a read-only OUT is never replaced.\n"
    "\n"
    "Exit status: 0 when OUT was written (or kept by --no-clobber), 1 when no\n"
    "packet of the stream came (OUT is not written) or on a failure, 2 for\n"
    "wrong usage.\n";

// The leading colon makes getopt_long return ':' for a missing argument instead of '?', so the two
// mistakes can be told apart.
const char* const kShort = ":o:np:qh";

enum LongOnly { kDuration = 1000, kIdle, kJitterBuffer, kAdaptive };

const option kLong[] = {
    {"output", required_argument, nullptr, 'o'},
    {"no-clobber", no_argument, nullptr, 'n'},
    {"duration", required_argument, nullptr, kDuration},
    {"idle", required_argument, nullptr, kIdle},
    {"jitter-buffer", required_argument, nullptr, kJitterBuffer},
    {"adaptive", no_argument, nullptr, kAdaptive},
    {"payload-type", required_argument, nullptr, 'p'},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

struct ReceiveLine {
    Endpoint local;
    std::string output;
    int format = 0;
    bool no_clobber = false;
    // -1 stands for not given; the receiver applies each limit only when it is above 0.
    std::int64_t duration_us = -1, idle_us = -1;
    bool quiet = false;
    brenvo::rtp::PlayoutConfig playout = brenvo::rtp::playout_defaults(BRENVO_RTP_BY_ARRIVAL);
};

// Seconds as whole microseconds: more than 0, at most a year.
bool parse_seconds(const char* text, std::int64_t& us) {
    double seconds = 0;
    // The lower bound of 1 ms keeps a tiny value from being cut down to 0 microseconds, which
    // would read as no limit. 2.5 gives 2500000.
    if (!parse_number(text, 1e-3, 366.0 * 24 * 3600, seconds)) return false;
    us = static_cast<std::int64_t>(seconds * 1e6);
    return true;
}

// Reads the options first and the operands after them, since how many operands are due depends on
// -o. Checks that involve several options wait until the loop is over, so options may come in any
// order.
Parse parse(int argc, char* argv[], ReceiveLine& line, std::string& message) {
    opterr = 0;
    optind = 1;
    double number = 0;
    for (int opt; (opt = getopt_long(argc, argv, kShort, kLong, nullptr)) != -1;) {
        if (option_refused(opt, argv, message)) return Parse::UsageError;
        switch (opt) {
            case 'h': std::fputs(kHelp, stdout); return Parse::Done;
            case 'q': line.quiet = true; break;
            case 'o':
                // An empty name must be refused here, because an empty line.output is how the code
                // below knows that -o was not given.
                if (*optarg == '\0') {
                    message = "--output needs a name, not ''";
                    return Parse::UsageError;
                }
                line.output = optarg;
                break;
            case 'n': line.no_clobber = true; break;
            case kDuration:
            case kIdle:
                if (!parse_seconds(optarg, opt == kDuration ? line.duration_us : line.idle_us)) {
                    message = std::string(opt == kDuration ? "--duration" : "--idle") +
                              " needs a number of seconds above 0, not '" + optarg + "'";
                    return Parse::UsageError;
                }
                break;
            case kJitterBuffer:
                // The range test comes first, so the cast only meets values that fit an unsigned.
                // 60.5 becomes 60 in the cast, differs from it and is refused.
                if (!parse_number(optarg, 0, 5000, number) || number != static_cast<unsigned>(number)) {
                    message = "--jitter-buffer needs a whole number of milliseconds from 0 to 5000, not '" +
                              std::string(optarg) + "'";
                    return Parse::UsageError;
                }
                line.playout.delay_ms = static_cast<unsigned>(number);
                break;
            case kAdaptive: line.playout.adaptive = 1; break;
            case 'p':
                if (!parse_payload_type(optarg, line.playout.payload_type, message)) return Parse::UsageError;
                break;
        }
    }
    // OUT after the address, or named by -o.
    const int paths = line.output.empty() ? 2 : 1;
    // By default getopt_long moves the operands behind the options, so argc - optind counts them
    // wherever they stood.
    if (argc - optind != paths) {
        message = argc - optind < paths ? "receive needs an address and an output (ADDRESS:PORT OUT, or -o OUT)"
                                        : "too many arguments";
        return Parse::UsageError;
    }
    if (!parse_endpoint(argv[optind], true, line.local, message)) return Parse::UsageError;
    if (paths == 2) line.output = argv[optind + 1];
    line.format = brenvo::audio::format_for_name(line.output);
    if (line.format < 0) {
        message = brenvo::audio::unknown_ending_message(line.output);
        return Parse::UsageError;
    }
    if (line.playout.adaptive) {
        // The adaptive delay starts at --jitter-buffer's, within its bounds.
        line.playout.min_delay_ms = std::min(line.playout.min_delay_ms, line.playout.delay_ms);
        // If the bounds are the 20 to 500 ms that the help names, a start of 10 lowers the minimum
        // to 10 and one of 800 raises the maximum to 800.
        line.playout.max_delay_ms = std::max(line.playout.max_delay_ms, line.playout.delay_ms);
    }
    return Parse::Run;
}

// Carries one reception from the socket to the file. run waits in poll, drain empties the socket
// through buffer_, take hands each datagram to playout_, and playout_ gives samples back through
// write, which passes them to output_. An object serves one call of run, as its counts and times
// are never reset.
class Receiver {
public:
    // The callback holds this, so the object must stay where it was built. It also uses output_,
    // which is still null here: nothing may be pushed to playout_ before run has created it.
    Receiver(const ReceiveLine& line, Console& console)
        : line_(line), console_(console),
          playout_(line.playout, [this](const std::int16_t* samples, std::size_t n) { write(samples, n); }) {}

    // Returns the exit status.
    int run();

private:
    // Takes every datagram waiting; false once the duration is over.
    bool drain();
    bool take(const Datagram& datagram);
    void write(const std::int16_t* samples, std::size_t n);
    void show_progress();
    void report();
    std::string nothing_came() const;

    const ReceiveLine& line_;
    Console& console_;
    UdpSocket socket_;
    ArrivalPlayout playout_;
    std::unique_ptr<brenvo::audio::SoundOutput> output_;
    // UDP's 16-bit length field keeps a datagram below 65536 bytes, so each one fits whole.
    std::vector<unsigned char> buffer_ = std::vector<unsigned char>(65536);
    std::uint64_t samples_written_ = 0;
    std::int64_t start_us_ = 0, first_us_ = -1, last_us_ = -1, last_progress_us_ = 0;
    std::uint64_t datagrams_ = 0;
    std::string first_sender_;
    std::set<std::string> senders_;
    std::set<int> other_payload_types_;
};

// Reached only through playout_'s callback. The count is in samples at 8 kHz, so dividing by 8000
// gives the seconds of audio for the progress display and the closing message.
void Receiver::write(const std::int16_t* samples, std::size_t n) {
    output_->write(samples, n);
    samples_written_ += n;
}

bool Receiver::take(const Datagram& d) {
    // The first datagram starts the duration, whatever it holds, and its arrival time counts, not
    // the time it is read. With --duration=2, one that arrives 1.999999 s after it is still taken
    // and one at 2 s ends the reception.
    if (first_us_ < 0) first_us_ = d.arrival_us;
    if (line_.duration_us > 0 && d.arrival_us - first_us_ >= line_.duration_us) return false;
    // Arrival times are worked out from the wall clock and may go back a little between datagrams;
    // the maximum keeps the start of the idle time from going back with them.
    last_us_ = std::max(last_us_, d.arrival_us);
    datagrams_++;
    const std::string sender = endpoint_text(d.from);
    // The set stops growing at 16 addresses, which bounds its memory however many senders there
    // are. The first one inserted is kept apart, since the set is sorted by text and not by
    // arrival.
    if (senders_.size() < 16 && senders_.insert(sender).second && first_sender_.empty()) first_sender_ = sender;
    // d.size is the datagram's full length, even when that is larger than the buffer, so it is
    // capped to the bytes really held.
    const std::size_t size = std::min(d.size, buffer_.size());
    const int status = playout_.push(buffer_.data(), size, d.arrival_us);
    // The payload type is the low seven bits of RTP's second byte, below the marker bit: 0x92 is
    // type 18 with the marker set. The size test keeps the read to bytes this datagram brought, as
    // buffer_ may still hold older ones.
    if (status == BRENVO_RTP_OTHER_PAYLOAD_TYPE && size >= 2) other_payload_types_.insert(buffer_[1] & 0x7f);
    return true;
}

// Reads without blocking until receive returns false, then looks at errno. An empty socket
// (EAGAIN) is the normal end and EINTR is let pass; anything else is thrown.
bool Receiver::drain() {
    Datagram datagram;
    while (socket_.receive(buffer_.data(), buffer_.size(), datagram))
        if (!take(datagram)) return false;
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        throw brenvo::audio::Error("cannot receive on " + endpoint_text(line_.local) + ": " + std::strerror(errno));
    return true;
}

void Receiver::show_progress() {
    const std::int64_t now = monotonic_us();
    if (now - last_progress_us_ < 100000) return;
    last_progress_us_ = now;
    const brenvo::rtp::Stats s = playout_.stats();
    char text[160];
    std::snprintf(text, sizeof text, "%s received, %llu packets, %lld lost, %llu late",
                  clock_time(static_cast<double>(samples_written_) / 8000).c_str(),
                  static_cast<unsigned long long>(s.packets), static_cast<long long>(s.lost),
                  static_cast<unsigned long long>(s.late));
    console_.progress(datagrams_ == 0 ? "waiting for packets on " + endpoint_text(socket_.local()) : text);
}

// Explains why playout never started: no datagram at all, other payload types, or datagrams of
// which none gave a type to list. The types come from a sorted set, so each is named once, in
// rising order.
std::string Receiver::nothing_came() const {
    const std::string where = endpoint_text(socket_.local());
    const std::string out = brenvo::audio::output_name(line_.output);
    if (datagrams_ == 0) return "no packets came to " + where + ": " + out + " not written";
    std::string seen;
    for (const int pt : other_payload_types_) seen += (seen.empty() ? "" : ", ") + std::to_string(pt);
    std::string s = "no RTP of payload type " + std::to_string(line_.playout.payload_type) + " came to " + where;
    s += seen.empty() ? " (" + std::to_string(datagrams_) + " other datagrams)" : " (payload types seen: " + seen + ")";
    return s + ": " + out + " not written";
}

void Receiver::report() {
    const brenvo::rtp::Stats s = playout_.stats();
    const double expected = static_cast<double>(s.expected);
    char line[400];
    std::string from = first_sender_;
    if (senders_.size() > 1) from += " and " + std::to_string(senders_.size() - 1) + " more senders";
    std::snprintf(line, sizeof line, "%llu packets from %s, ssrc 0x%08x", static_cast<unsigned long long>(s.packets),
                  from.c_str(), s.ssrc);
    console_.message(line + (s.ssrc_changes > 0 ? " (" + std::to_string(s.ssrc_changes) + " changes of ssrc)" : ""));
    // The loss is printed signed, because RFC 3550 takes it as expected less received and
    // duplicates can push it below 0. The share is 0 when nothing was expected, which avoids a
    // division by zero; 3 lost of 200 shows as 1.5 %.
    std::snprintf(line, sizeof line,
                  "  expected %llu, lost %lld (%.1f %%), duplicates %llu, reordered %llu, late %llu, malformed %llu",
                  static_cast<unsigned long long>(s.expected), static_cast<long long>(s.lost),
                  expected > 0 ? 100.0 * static_cast<double>(s.lost) / expected : 0.0,
                  static_cast<unsigned long long>(s.duplicates), static_cast<unsigned long long>(s.reordered),
                  static_cast<unsigned long long>(s.late), static_cast<unsigned long long>(s.malformed));
    console_.message(line);
    std::snprintf(line, sizeof line,
                  "  jitter %.2f (max %.2f, mean %.2f) timestamp units, longest time between packets %.1f ms",
                  s.jitter, s.max_jitter, s.mean_jitter, s.max_delta_ms);
    console_.message(line);
    std::snprintf(line, sizeof line,
                  "  frames %llu (%d a packet, at most %d), SID frames %llu, talkspurts %llu, other payload types %llu",
                  static_cast<unsigned long long>(s.speech_frames), s.frames_per_packet, s.max_frames_per_packet,
                  static_cast<unsigned long long>(s.sid_frames), static_cast<unsigned long long>(s.talkspurts),
                  static_cast<unsigned long long>(s.other_payload_type));
    console_.message(line);
    const ArrivalPlayout::Played& played = playout_.played();
    std::snprintf(line, sizeof line, "  played %llu speech, %llu concealed, %llu silent frames; delay %u ms",
                  static_cast<unsigned long long>(played.speech), static_cast<unsigned long long>(played.lost),
                  static_cast<unsigned long long>(played.silence), s.delay_ms);
    console_.message(line);
}

int Receiver::run() {
    struct stat st;
    // Only a regular file counts as an OUT to keep; a device or a pipe is written to as usual.
    // Checked before the socket is opened, so nothing is received in vain.
    if (line_.no_clobber && line_.output != "-" && stat(line_.output.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (!line_.quiet) console_.message(line_.output + ": exists, not replaced (--no-clobber): nothing received");
        return 0;
    }
    std::string message;
    if (!socket_.bind_to(line_.local, message)) {
        console_.message(message);
        return 1;
    }
    // Made only after the bind has succeeded, so an address that cannot be used leaves no output
    // begun.
    output_ = std::make_unique<brenvo::audio::SoundOutput>(
        line_.output, line_.format, 8000, line_.no_clobber ? brenvo::fileio::Existing::Keep : brenvo::fileio::Existing::Replace);
    if (!line_.quiet) console_.message("listening on " + endpoint_text(socket_.local()));
    start_us_ = monotonic_us();
    bool more = true;
    while (more && !brenvo::fileio::interrupt_requested()) {
        // Woken by a datagram, a signal, a deadline, or every 100 ms at the latest.
        const std::int64_t now = monotonic_us();
        // A signal that lands between the loop's test and poll interrupts nothing, so this cap is
        // what bounds the delay until the test sees it.
        std::int64_t wait = 100000;
        // Idle time runs from the last arrival, or from the start while there has been none. With
        // --idle=2 and the last packet 1.95 s ago, the wait shrinks to 50 ms.
        const std::int64_t idle_from = last_us_ >= 0 ? last_us_ : start_us_;
        if (line_.idle_us > 0) {
            if (now - idle_from >= line_.idle_us) break;
            wait = std::min(wait, idle_from + line_.idle_us - now);
        }
        // This deadline is on the clock, while take's is on arrival times. Leaving here keeps more
        // true, so the drain after the loop still takes packets that arrived in time but were not
        // yet read.
        if (line_.duration_us > 0 && first_us_ >= 0) {
            if (now - first_us_ >= line_.duration_us) break;
            wait = std::min(wait, first_us_ + line_.duration_us - now);
        }
        pollfd fds{socket_.fd(), POLLIN, 0};
        // Rounded up to whole milliseconds: 400 microseconds left become 1 ms, where rounding down
        // would give 0 and make the loop spin until the deadline.
        const int ready = poll(&fds, 1, static_cast<int>((wait + 999) / 1000));
        if (ready < 0 && errno != EINTR)
            throw brenvo::audio::Error("cannot wait for packets: " + std::string(std::strerror(errno)));
        if (ready > 0) more = drain();
        if (!line_.quiet) show_progress();
    }
    // What the system received before the end is part of the stream, even
    // if this program had not come to it yet (Ctrl-C while it waited).
    if (more) drain();
    console_.clear_progress();
    // Comes before commit because any samples that finish still plays go through write into
    // output_.
    playout_.finish();
    if (!playout_.started()) {
        console_.message(nothing_came());
        return 1;
    }
    // Done before the report, so that "wrote" is shown only when the commit has not thrown.
    output_->commit();
    if (!line_.quiet) {
        report();
        console_.message("wrote " + brenvo::audio::output_name(line_.output) + " (" +
                         seconds_text(static_cast<double>(samples_written_) / 8000) + ")" +
                         (brenvo::fileio::interrupt_requested() ? ", interrupted" : ""));
    }
    return 0;
}

}  // namespace

int run_rtp_receive(int argc, char* argv[]) {
    ReceiveLine line;
    std::string message;
    if (const int status = usage_status("receive", parse(argc, argv, line, message), message); status >= 0) return status;
    // Set up before the receiver exists, so that a Ctrl-C from here on ends the loop in run and
    // the output is still completed.
    brenvo::fileio::finish_on_first_interrupt();
    Console console(!line.quiet && isatty(STDERR_FILENO));
    return run_showing_failures(console, [&] { return Receiver(line, console).run(); });
}

}  // namespace brenvo_tool
