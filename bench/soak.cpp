// Memory soak: one encoder and one decoder handle code a long stream of looped
// speech (default one hour), every 50th frame lost on the way. Once per
// minute of speech it prints the process's resident memory (VmRSS) and its
// peak (VmHWM) from /proc/self/status, and it counts heap allocations made
// after the handles exist. Exits with 1 if the peak grew after the first
// minute or anything was allocated inside the loop.
//
// Usage: brenvo_soak [SECONDS_OF_SPEECH]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "brenvo.h"
#include "speech_corpus.h"

namespace {

unsigned long g_allocations = 0;  // operator new calls, all threads (there is one)

long status_kb(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return -1;
    char line[256];
    long kb = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::strtol(line + n + 1, nullptr, 10);
    std::fclose(f);
    return kb;
}

}  // namespace

void* operator new(std::size_t size) {
    g_allocations++;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char* argv[]) {
    const long seconds = argc > 1 ? std::atol(argv[1]) : 3600;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: %s [SECONDS_OF_SPEECH]\n", argv[0]);
        return 2;
    }

    std::vector<short> speech;
    if (!brenvo_test::read_corpus(speech)) return 2;
    const size_t loop_frames = speech.size() / BRENVO_FRAME_SAMPLES;
    std::printf("%.1f s of speech, looped to %ld s; one encoder and one decoder\n",
                speech.size() / 8000.0, seconds);

    const unsigned long enc = Brenvo_init_encoder();
    const unsigned long dec = Brenvo_init_decoder();
    if (enc == 0 || dec == 0) {
        std::fprintf(stderr, "out of memory: cannot create the codec objects\n");
        return 1;
    }
    const unsigned long allocations_before = g_allocations;

    const long frames = seconds * 100;
    long hwm_after_first_minute = -1;
    unsigned long checksum = 0;
    unsigned char frame[BRENVO_FRAME_BYTES];
    short out[BRENVO_FRAME_SAMPLES];
    std::printf("%8s %12s %12s\n", "minute", "VmRSS kB", "VmHWM kB");
    for (long k = 0; k < frames; k++) {
        const bool coded = Brenvo_encoder(enc, &speech[(k % loop_frames) * BRENVO_FRAME_SAMPLES], frame) == 1 &&
                           (k % 50 == 49 ? Brenvo_decoder_lost(dec, out) : Brenvo_decoder(dec, frame, out)) == 1;
        if (!coded) {
            std::fprintf(stderr, "frame %ld: a coding call was refused\n", k);
            return 1;
        }
        for (short s : out) checksum = checksum * 31 + static_cast<unsigned short>(s);

        if ((k + 1) % 6000 == 0 || k + 1 == frames) {
            const long rss = status_kb("VmRSS"), hwm = status_kb("VmHWM");
            std::printf("%8.1f %12ld %12ld\n", (k + 1) / 6000.0, rss, hwm);
            std::fflush(stdout);
            if (hwm_after_first_minute < 0) hwm_after_first_minute = hwm;
        }
    }
    const unsigned long loop_allocations = g_allocations - allocations_before;
    Brenvo_release_decoder(dec);
    Brenvo_release_encoder(enc);

    const long hwm_end = status_kb("VmHWM");
    std::printf("peak after the first minute %ld kB, at the end %ld kB; heap allocations in the loop: %lu;"
                " output checksum %08lx\n",
                hwm_after_first_minute, hwm_end, loop_allocations, checksum & 0xFFFFFFFFul);
    const bool flat = hwm_end == hwm_after_first_minute && loop_allocations == 0;
    std::printf("%s\n", flat ? "memory flat" : "MEMORY GREW");
    return flat ? 0 : 1;
}
