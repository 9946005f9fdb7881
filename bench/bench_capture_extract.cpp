// bench_capture_extract: `brenvo rtp extract` on a synthesized capture of
// many simultaneous two-way calls (the RTP layer's packetizer, written by
// libpcap; speech frames of the corpus, looped), timed by the processor time
// of the extracting process (user + system, from wait4) against the call
// audio it holds: call seconds per processor second. Several lengths of the
// same calls show whether memory (the peak resident set) grows with the
// capture's length. Also the capture layer alone in a process of its own
// (decoding, no files), to tell its cost from the files'.
//
// Usage: bench_capture_extract [--calls N] [--minutes M,M,...] [--dir DIR] [--keep]
//        defaults: 100 calls; 1, 3 and 10 minutes; DIR a new folder in /tmp.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "brenvo.hpp"
#include "brenvo_capture.h"
#include "call_capture.h"
#include "speech_corpus.h"

extern char** environ;

namespace {

struct Usage {
    double cpu_s = 0;      // user + system
    double wall_s = 0;
    double max_rss_mb = 0;
    int status = -1;
};

double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

Usage wait_for(pid_t pid, std::chrono::steady_clock::time_point start) {
    Usage u;
    int status = 0;
    rusage r{};
    if (wait4(pid, &status, 0, &r) == pid) {
        u.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        u.cpu_s = seconds_of(r.ru_utime) + seconds_of(r.ru_stime);
        u.max_rss_mb = static_cast<double>(r.ru_maxrss) / 1024.0;
    }
    u.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return u;
}

Usage run_tool(const std::string& capture, const std::string& out) {
    std::vector<std::string> args = {BRENVO_TOOL, "rtp", "extract", "-q", capture, "-o", out};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, BRENVO_TOOL, nullptr, nullptr, argv.data(), environ) != 0) return {};
    return wait_for(pid, start);
}

class NullSink : public brenvo::capture::Sink {
public:
    void samples(const brenvo::capture::StreamReport&, const std::int16_t*, std::size_t n) override { count += n; }
    std::uint64_t count = 0;
};

// The capture layer alone, in a child process so its memory is its own.
Usage run_layer(const std::string& capture) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        NullSink sink;
        try {
            brenvo::capture::extract(capture, brenvo::capture::Options(), sink);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            _exit(1);
        }
        _exit(sink.count > 0 ? 0 : 1);
    }
    return wait_for(pid, start);
}

std::uint64_t bytes_in(const std::string& dir) {
    std::string cmd = "du -sb '" + dir + "' 2>/dev/null";
    std::FILE* p = popen(cmd.c_str(), "r");
    unsigned long long n = 0;
    if (p != nullptr) {
        if (std::fscanf(p, "%llu", &n) != 1) n = 0;
        pclose(p);
    }
    return n;
}

std::uint64_t file_size(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    int calls = 100;
    std::vector<double> minutes = {1, 3, 10};
    std::string dir;
    bool keep = false;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--calls" && i + 1 < argc) {
            calls = std::atoi(argv[++i]);
        } else if (a == "--minutes" && i + 1 < argc) {
            minutes.clear();
            for (char* tok = std::strtok(argv[++i], ","); tok; tok = std::strtok(nullptr, ",")) minutes.push_back(std::atof(tok));
        } else if (a == "--dir" && i + 1 < argc) {
            dir = argv[++i];
        } else if (a == "--keep") {
            keep = true;
        } else {
            std::fprintf(stderr, "usage: bench_capture_extract [--calls N] [--minutes M,M,...] [--dir DIR] [--keep]\n");
            return 2;
        }
    }
    if (dir.empty()) {
        char tmpl[] = "/tmp/bench-capture-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) return 1;
        dir = tmpl;
    }
    mkdir(dir.c_str(), 0777);

    // Speech frames: the corpus encoded once.
    std::vector<short> pcm;
    if (!brenvo_test::read_corpus(pcm)) return 1;
    brenvo::Encoder encoder;
    const std::vector<unsigned char> frames = encoder.encode(brenvo::View<const short>(pcm.data(), pcm.size() / 80 * 80));

    std::printf("%d simultaneous two-way calls, 20 ms packets, by RTP timestamp (the default), %zu frames of speech looped\n",
                calls, frames.size() / 10);
    std::printf("%8s %10s %10s %12s %10s %10s %12s %12s %10s %10s %12s\n", "minutes", "capture", "packets",
                "call audio", "tool cpu", "tool wall", "x realtime", "tool rss", "output", "layer cpu", "layer x rt");
    for (const double m : minutes) {
        brenvo_test::CallCaptureSettings settings;
        settings.calls = calls;
        settings.seconds = m * 60;
        const std::string capture = dir + "/calls.pcap";
        const std::string error = brenvo_test::write_call_capture(capture, settings, frames);
        if (!error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        const std::string out = dir + "/out";
        const Usage tool = run_tool(capture, out);
        const std::uint64_t written = bytes_in(out);
        const Usage layer = run_layer(capture);
        if (tool.status != 0 || layer.status != 0) {
            std::fprintf(stderr, "extraction failed (status %d, %d)\n", tool.status, layer.status);
            return 1;
        }
        const double call_audio = calls * settings.seconds;
        const double packets = 2.0 * calls * settings.seconds * 50;
        std::printf("%8.1f %8.0fMB %10.0f %10.0f s %8.2f s %8.2f s %11.0fx %9.1f MB %7.0f MB %8.2f s %11.0fx\n", m,
                    static_cast<double>(file_size(capture)) / 1e6, packets, call_audio, tool.cpu_s, tool.wall_s,
                    call_audio / tool.cpu_s, tool.max_rss_mb, static_cast<double>(written) / 1e6, layer.cpu_s,
                    call_audio / layer.cpu_s);
        std::fflush(stdout);
        if (!keep) {
            std::string cmd = "rm -rf '" + out + "' '" + capture + "'";
            if (std::system(cmd.c_str()) != 0) return 1;
        }
    }
    if (!keep) rmdir(dir.c_str());
    return 0;
}
