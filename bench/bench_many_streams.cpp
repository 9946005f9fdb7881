// Many streams in one thread, as a media server codes them: N encoders (or
// N decoders) live at once and each round codes one frame of every stream
// in turn, through the public handle functions. Prints the processor time
// per frame for each N, and the memory each stream adds: resident memory
// (pages the process touched, from /proc/self/statm) and heap bytes in use
// (mallinfo2), both measured after one round, when every stream's state has
// been written, and divided by N; a full-duplex call needs one of each side.
//
// Each (side, N) runs in a child process of its own, so that no heap or page
// left over from another N is counted or reused. Stream s reads the corpus
// from frame s * 997 on (wrapping), so the streams code different speech, and
// writes its own output slot, as each call of a server has its own buffers.
// Each child times five blocks of rounds, at least --frames frames in all
// (default 100,000); every N is measured once per pass (--passes, default
// 3) and the figure is the median of all its blocks.
//
// Usage: bench_many_streams [--side enc|dec] [--frames F] [--passes P] [N...]
//   N: stream counts, default 1 10 100 1000 3000 10000; both sides by default.
#include <malloc.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "brenvo.h"
#include "dsp.h"
#include "speech_corpus.h"

namespace {

constexpr size_t kStride = 997;  // frames between the starting points of neighbouring streams
constexpr int kBlocks = 5;

struct Result {
    double ns[kBlocks];          // per frame, one figure a block
    double resident_per_stream;  // bytes
    double heap_per_stream;      // bytes
    int ok;
};

double thread_seconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double resident_bytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    long size = 0, resident = 0;
    if (f == nullptr) return 0;
    const bool ok = std::fscanf(f, "%ld %ld", &size, &resident) == 2;
    std::fclose(f);
    return ok ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) : 0;
}

double heap_bytes() { return static_cast<double>(mallinfo2().uordblks); }

// One side's streams: creation, one frame of stream s at round r, release.
struct Streams {
    bool encoder;
    const std::vector<short>* pcm;            // the corpus, whole frames
    const std::vector<unsigned char>* bits;   // the corpus coded as one stream
    std::vector<unsigned long> handles;
    std::vector<unsigned char> out_bits;      // one frame slot per stream
    std::vector<short> out_pcm;

    size_t frames() const { return pcm->size() / BRENVO_FRAME_SAMPLES; }

    bool create(size_t n) {
        handles.reserve(n);
        for (size_t s = 0; s < n; s++) {
            const unsigned long h = encoder ? Brenvo_init_encoder() : Brenvo_init_decoder();
            if (h == 0) return false;
            handles.push_back(h);
        }
        return true;
    }

    bool round(size_t r) {
        const size_t total = frames();
        bool ok = true;
        for (size_t s = 0; s < handles.size(); s++) {
            const size_t f = (s * kStride + r) % total;
            ok &= encoder ? Brenvo_encoder(handles[s], &(*pcm)[f * BRENVO_FRAME_SAMPLES],
                                           &out_bits[s * BRENVO_FRAME_BYTES]) == 1
                          : Brenvo_decoder(handles[s], &(*bits)[f * BRENVO_FRAME_BYTES],
                                           &out_pcm[s * BRENVO_FRAME_SAMPLES]) == 1;
        }
        return ok;
    }

    void release() {
        for (unsigned long h : handles) encoder ? Brenvo_release_encoder(h) : Brenvo_release_decoder(h);
        handles.clear();
    }
};

Result measure(bool encoder, size_t n, long min_frames, const std::vector<short>& pcm,
               const std::vector<unsigned char>& bits) {
    Result res{};
    Streams st{encoder, &pcm, &bits, {}, {}, {}};
    // Output slots before the baseline: they belong to the caller, not the streams.
    st.out_bits.resize(encoder ? n * BRENVO_FRAME_BYTES : 0);
    st.out_pcm.resize(encoder ? 0 : n * BRENVO_FRAME_SAMPLES);
    // One stream first, coded and released: what the first call of a process
    // touches once (tables, kernel choice, the registry) is not the streams'.
    // Then the heap's free pages go back to the system, so that new streams
    // show in the resident size instead of landing on pages already counted.
    if (!st.create(1) || !st.round(0)) return res;
    st.release();
    malloc_trim(0);
    resident_bytes();  // its own first call touches pages of the C library
    const double resident0 = resident_bytes(), heap0 = heap_bytes();
    if (!st.create(n) || !st.round(0)) return res;
    res.resident_per_stream = (resident_bytes() - resident0) / static_cast<double>(n);
    res.heap_per_stream = (heap_bytes() - heap0) / static_cast<double>(n);

    const size_t rounds = std::max<size_t>(1, (static_cast<size_t>(min_frames) + kBlocks * n - 1) / (kBlocks * n));
    size_t r = 1;
    for (int b = 0; b < kBlocks; b++) {
        const double t0 = thread_seconds();
        for (size_t i = 0; i < rounds; i++)
            if (!st.round(r++)) return res;
        res.ns[b] = 1e9 * (thread_seconds() - t0) / static_cast<double>(rounds * n);
    }
    st.release();
    res.ok = 1;
    return res;
}

// Runs measure() in a child process and reads its result through a pipe.
bool measure_in_child(bool encoder, size_t n, long min_frames, const std::vector<short>& pcm,
                      const std::vector<unsigned char>& bits, Result& res) {
    int fd[2];
    if (pipe(fd) != 0) return false;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(fd[0]);
        const Result r = measure(encoder, n, min_frames, pcm, bits);
        const bool written = write(fd[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
        _exit(written ? 0 : 1);
    }
    close(fd[1]);
    const bool got = read(fd[0], &res, sizeof res) == static_cast<ssize_t>(sizeof res);
    close(fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return got && WIFEXITED(status) && WEXITSTATUS(status) == 0 && res.ok == 1;
}

int usage(const char* argv0) {
    std::fprintf(stderr, "usage: %s [--side enc|dec] [--frames F] [--passes P] [N...]\n", argv0);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<bool> sides = {true, false};
    long min_frames = 100000;
    int passes = 3;
    std::vector<size_t> counts;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--side") == 0 && i + 1 < argc) {
            const std::string side = argv[++i];
            if (side != "enc" && side != "dec") return usage(argv[0]);
            sides = {side == "enc"};
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            min_frames = std::atol(argv[++i]);
            if (min_frames < 1) return usage(argv[0]);
        } else if (std::strcmp(argv[i], "--passes") == 0 && i + 1 < argc) {
            passes = std::atoi(argv[++i]);
            if (passes < 1) return usage(argv[0]);
        } else {
            char* end = nullptr;
            const long n = std::strtol(argv[i], &end, 10);
            if (*end != '\0' || n < 1) return usage(argv[0]);
            counts.push_back(static_cast<size_t>(n));
        }
    }
    if (counts.empty()) counts = {1, 10, 100, 1000, 3000, 10000};

    std::vector<short> pcm;
    if (!brenvo_test::read_corpus(pcm) || pcm.empty()) return 1;
    // The decoders read the corpus as the encoder codes it in one stream.
    std::vector<unsigned char> bits(pcm.size() / BRENVO_FRAME_SAMPLES * BRENVO_FRAME_BYTES);
    const unsigned long enc = Brenvo_init_encoder();
    if (enc == 0) return 1;
    for (size_t f = 0; f < bits.size() / BRENVO_FRAME_BYTES; f++)
        if (Brenvo_encoder(enc, &pcm[f * BRENVO_FRAME_SAMPLES], &bits[f * BRENVO_FRAME_BYTES]) != 1) return 1;
    Brenvo_release_encoder(enc);

    std::printf("streams interleaved in one thread, kernel level %s, %zu frames of speech\n",
                brenvo::kernel_level_name(brenvo::kernel_level()), pcm.size() / BRENVO_FRAME_SAMPLES);
    // Every count once per pass, the order reversed every other pass, so
    // that a drift of the machine's speed does not favour small or large N.
    std::printf("%-8s %8s %14s %14s %12s %12s %12s\n", "side", "streams", "ns per frame", "fastest", "vs 1 stream",
                "resident B", "heap B");
    for (bool encoder : sides) {
        std::vector<std::vector<double>> ns(counts.size());
        std::vector<Result> first(counts.size());
        for (int p = 0; p < passes; p++) {
            for (size_t j = 0; j < counts.size(); j++) {
                const size_t c = p % 2 == 0 ? j : counts.size() - 1 - j;
                Result r;
                if (!measure_in_child(encoder, counts[c], min_frames, pcm, bits, r)) {
                    std::fprintf(stderr, "bench_many_streams: %zu %s failed\n", counts[c],
                                 encoder ? "encoders" : "decoders");
                    return 1;
                }
                if (p == 0) first[c] = r;
                ns[c].insert(ns[c].end(), r.ns, r.ns + kBlocks);
            }
        }
        double one = 0;
        for (size_t c = 0; c < counts.size(); c++) {
            std::sort(ns[c].begin(), ns[c].end());
            const double median = ns[c][ns[c].size() / 2];
            if (counts[c] == 1) one = median;
            char ratio[32] = "-";
            if (one > 0) std::snprintf(ratio, sizeof ratio, "%.3f", median / one);
            std::printf("%-8s %8zu %14.0f %14.0f %12s %12.0f %12.0f\n", encoder ? "encoder" : "decoder", counts[c],
                        median, ns[c][0], ratio, first[c].resident_per_stream, first[c].heap_per_stream);
        }
    }
    std::printf("(resident memory is counted in whole pages: per stream it means little for few streams)\n");
    return 0;
}
