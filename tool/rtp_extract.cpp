#include "rtp_extract.h"

#include <getopt.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "brenvo_capture.h"
#include "console.h"
#include "rtp_extract_files.h"

namespace brenvo_tool {

namespace capture = brenvo::capture;

namespace {

const char* const kHelp =
    "Usage: brenvo rtp extract [OPTION]... CAPTURE -o DIR\n"
    "Finds every stream of the Brenvo 8 kbit/s codec (RTP payload type 18, and\n"
    "the payload types and ports that SIP/SDP in the capture announce for G729)\n"
    "in a packet capture (pcap or pcapng; - for standard input) and decodes it.\n"
    "Writes into DIR, made when missing:\n"
    "  stream-NNN.wav  each stream, 8 kHz mono 16-bit, from its first packet's\n"
    "                  timestamp to the end of its last frame\n"
    "  call-NNN.wav    each call (the streams of one SIP Call-ID, or two streams\n"
    "                  between the same two addresses and ports), stereo: caller\n"
    "                  left, callee right, lined up by capture time\n"
    "  report.json     every stream's statistics (RFC 3550 loss and jitter, late,\n"
    "                  duplicate, reordered and malformed packets, SID frames...)\n"
    "and a table of the streams on standard error.\n"
    "\n"
    "  -o, -d, --output-dir=DIR   where the files go (needed; -d as the other\n"
    "                             commands name an output folder)\n"
    "  -p, --payload-type=PT      take RTP of payload type PT (0-127) on any port as\n"
    "                             this codec too, for captures without SIP; may be\n"
    "                             given more than once\n"
    "      --jitter-buffer=MS     play each stream through a jitter buffer of MS ms\n"
    "                             (0-5000) by arrival time, as a phone would have:\n"
    "                             packets that came too late are lost (concealed);\n"
    "                             without it, streams play by RTP timestamp, as sent\n"
    "      --adaptive             the jitter buffer adapts its delay at talkspurt\n"
    "                             starts (20 to 500 ms), starting at MS\n"
    "      --idle-timeout=S       a stream without packets for S seconds of capture\n"
    "                             time has ended (default 60)\n"
    "  -q, --quiet                no progress, no table: only errors and warnings\n"
    "  -h, --help                 show this help and exit\n"
    "\n"
    "Lost packets are concealed; SID (comfort noise) frames and the silence\n"
    "after them play as silence, faded from the last speech. Each file is\n"
    "written under a temporary name and renamed when complete. A capture cut\n"
    "short is extracted as far as it is whole, with a warning.\n"
    "\n"
    "Exit status: 0 on success, 1 when the capture cannot be read, holds no\n"
    "stream of this codec, or a file could not be written, 2 for wrong usage.\n";

const char* const kShort = ":o:d:p:qh";
enum LongOnly { kJitterBuffer = 1000, kAdaptive, kIdleTimeout };
const option kLong[] = {
    {"output-dir", required_argument, nullptr, 'o'},
    {"payload-type", required_argument, nullptr, 'p'},
    {"jitter-buffer", required_argument, nullptr, kJitterBuffer},
    {"adaptive", no_argument, nullptr, kAdaptive},
    {"idle-timeout", required_argument, nullptr, kIdleTimeout},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

bool whole_number(const char* text, long low, long high, long& value) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < low || v > high) return false;
    value = v;
    return true;
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "brenvo rtp extract: %s\nTry 'brenvo rtp extract --help' for more information.\n",
                 message.c_str());
    return 2;
}

// Each open stream keeps a scratch file: as many as the system lets us have.
void allow_many_files() {
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

std::string format(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

void print_table(const capture::Report& report, const std::string& dir) {
    std::fprintf(stderr, "%-10s  %-44s  %-10s  %3s  %7s  %5s  %5s  %6s  %s\n", "stream", "source -> destination",
                 "ssrc", "pt", "packets", "lost", "late", "jitter", "file");
    for (const capture::StreamReport& s : report.streams) {
        const std::string flow = s.flow.source.text() + " -> " + s.flow.destination.text();
        char ssrc[16];
        std::snprintf(ssrc, sizeof ssrc, "0x%08x", s.ssrc);
        std::fprintf(stderr, "%-10s  %-44s  %-10s  %3d  %7llu  %5lld  %5llu  %6s  %s\n",
                     capture::stream_id(s.index).c_str(), flow.c_str(), ssrc, s.payload_type,
                     static_cast<unsigned long long>(s.stats.packets), static_cast<long long>(s.stats.lost),
                     static_cast<unsigned long long>(s.stats.late), format("%.1f", s.stats.max_jitter).c_str(),
                     s.file.empty() ? "(not written)" : s.file.c_str());
    }
    for (const capture::CallReport& c : report.calls) {
        std::string caller, callee;
        for (const std::size_t s : c.streams) {
            std::string& side = report.streams[s].caller ? caller : callee;
            side += (side.empty() ? "" : ",") + capture::stream_id(s);
        }
        std::fprintf(stderr, "%-10s  caller %s, callee %s%s%s: %s, %s\n", capture::call_id(c.index).c_str(),
                     caller.empty() ? "-" : caller.c_str(), callee.empty() ? "-" : callee.c_str(),
                     c.sip_call_id.empty() ? "" : ", Call-ID ", c.sip_call_id.c_str(),
                     c.file.empty() ? "(not written)" : c.file.c_str(),
                     format("%.1f s", static_cast<double>(c.samples) / 8000).c_str());
    }
    std::fprintf(stderr, "report: %s/report.json\n", dir.c_str());
}

std::string payload_types_seen(const capture::Report& report) {
    std::string seen;
    for (const auto& [pt, packets] : report.capture.payload_types_seen)
        seen += (seen.empty() ? "" : ", ") + std::to_string(pt) + " (" + std::to_string(packets) + " packets)";
    return seen;
}

}  // namespace

int run_rtp_extract(int argc, char* argv[]) {
    capture::Options options;
    std::string dir;
    bool quiet = false, jitter_given = false;
    opterr = 0;
    optind = 1;
    int opt;
    long number = 0;
    while ((opt = getopt_long(argc, argv, kShort, kLong, nullptr)) != -1) {
        switch (opt) {
            case ':': return usage_error("option '" + std::string(argv[optind - 1]) + "' needs a value");
            case '?':
                return usage_error("unknown option '" +
                                   (optopt != 0 ? "-" + std::string(1, static_cast<char>(optopt))
                                                : std::string(argv[optind - 1])) +
                                   "'");
            case 'h':
                std::fputs(kHelp, stdout);
                return std::fflush(stdout) == 0 ? 0 : 1;
            case 'o':
            case 'd': dir = optarg; break;
            case 'q': quiet = true; break;
            case 'p':
                if (!whole_number(optarg, 0, 127, number))
                    return usage_error("--payload-type needs a payload type from 0 to 127, not '" +
                                       std::string(optarg) + "'");
                options.payload_types.push_back(static_cast<int>(number));
                break;
            case kJitterBuffer:
                if (!whole_number(optarg, 0, 5000, number))
                    return usage_error("--jitter-buffer needs a delay from 0 to 5000 ms, not '" + std::string(optarg) +
                                       "'");
                options.playout = capture::Playout::JitterBuffer;
                options.jitter_ms = static_cast<unsigned>(number);
                jitter_given = true;
                break;
            case kAdaptive: options.adaptive = true; break;
            case kIdleTimeout:
                if (!whole_number(optarg, 1, 86400, number))
                    return usage_error("--idle-timeout needs a number of seconds from 1 to 86400, not '" +
                                       std::string(optarg) + "'");
                options.idle_timeout_s = static_cast<double>(number);
                break;
        }
    }
    if (options.adaptive && !jitter_given) return usage_error("--adaptive needs --jitter-buffer");
    if (options.adaptive && (options.jitter_ms < 20 || options.jitter_ms > 500))
        return usage_error("an adaptive jitter buffer starts at 20 to 500 ms");
    if (optind >= argc) return usage_error("needs a capture file");
    if (argc - optind > 1) return usage_error("one capture at a time");
    if (dir.empty()) return usage_error("needs -o DIR, the folder for the files");
    const std::string path = argv[optind];

    Console console(!quiet && isatty(STDERR_FILENO));
    bool made_dir = false;
    if (mkdir(dir.c_str(), 0777) == 0) {
        made_dir = true;
    } else if (errno != EEXIST) {
        console.message(dir + ": " + std::strerror(errno));
        return 1;
    } else {
        struct stat st;
        if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            console.message(dir + ": not a folder");
            return 1;
        }
    }
    allow_many_files();

    ExtractFiles files(dir, console);
    capture::Report report;
    try {
        std::size_t shown = 0;
        report = capture::extract(path, options, files, [&](std::int64_t read, std::int64_t size) {
            if (quiet || ++shown % 16 != 0) return;
            char text[128];
            if (size > 0) {
                std::snprintf(text, sizeof text, "%3.0f%% of %s read", 100.0 * static_cast<double>(read) / static_cast<double>(size),
                              path.c_str());
            } else {
                std::snprintf(text, sizeof text, "%lld MB of %s read", static_cast<long long>(read >> 20), path.c_str());
            }
            console.progress(text);
        });
    } catch (const capture::Error& e) {
        console.clear_progress();
        console.message(e.what());
        if (made_dir) rmdir(dir.c_str());
        return 1;
    } catch (const std::bad_alloc&) {
        console.clear_progress();
        console.message(path + ": out of memory");
        return 1;
    }
    console.clear_progress();
    if (!report.capture.stopped.empty())
        console.message("warning: " + path + " is damaged or cut short: " + report.capture.stopped +
                        "; extracted what came before");
    if (report.capture.streams_refused > 0)
        console.message("warning: " + path + ": more than 10,000 streams open at once; " +
                        std::to_string(report.capture.streams_refused) + " packets of further streams were left out");
    if (report.streams.empty()) {
        const std::string seen = payload_types_seen(report);
        console.message(path + ": no stream of this codec (RTP payload type 18, or G729 as SDP announces it); " +
                        (seen.empty() ? "no other RTP seen either"
                                      : "RTP payload types seen: " + seen + " (--payload-type takes one as this codec)"));
        if (made_dir) rmdir(dir.c_str());
        return 1;
    }
    files.name_files(report);
    files.write_report(report);
    if (!quiet) print_table(report, dir);
    return files.failures() == 0 ? 0 : 1;
}

}  // namespace brenvo_tool
