// Our codec beside the narrowband speech codecs that Debian packages, on the
// same speech in one process: libgsm (13 kbit/s regular-pulse excitation,
// 20 ms frames) and libopus (8 kbit/s, narrowband, VoIP application, 20 ms
// frames) at its lowest and at its default complexity. Each repetition codes
// the whole corpus once with every codec side in turn (one stream per
// recording, created and released around it, as a server would per call),
// the order rotating from one repetition to the next, so that drift of the
// machine's speed hits all of them alike. Time is the thread's processor
// time; the figures are per 10 ms of audio, and each ratio (ours / peer) is
// the median of the per-repetition ratios.
//
// Usage: bench_peers [--reps N] [--only NAME | --list] [FILE.raw...]
//   FILE.raw: 8 kHz 16-bit little-endian recordings; default the speech
//             recordings of the benchmarks (codec2-examples).
//   --only NAME: code with one codec side only, N times after the untimed
//             pass (N may be 0), for callgrind or whole-process runs; its
//             input is made first, outside brenvo_peer_pass, the only
//             function that codes (scripts/count_instructions_peers.sh).
//   --list:   prints the names of the codec sides.
#include <opus.h>
#include <time.h>

extern "C" {
#include <gsm.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "brenvo.h"
#include "dsp.h"
#include "speech_corpus.h"

namespace {

constexpr int kPeerFrame = 160;  // samples in a 20 ms frame of libgsm and libopus
constexpr int kOpusBitrate = 8000;
constexpr int kMaxPacket = 1500;

struct Recording {
    std::string name;
    std::vector<short> pcm;  // whole 20 ms frames' worth for the peers, whole 10 ms frames for ours
};

// The coded streams each decoder reads: one per recording.
struct Coded {
    std::vector<std::vector<unsigned char>> bytes;
    std::vector<std::vector<int>> packet_sizes;  // libopus only
};

double thread_seconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

size_t peer_frames(const Recording& r) { return r.pcm.size() / kPeerFrame; }

bool opus_ok(int err, const char* what) {
    if (err >= 0) return true;
    std::fprintf(stderr, "libopus: %s: %s\n", what, opus_strerror(err));
    return false;
}

// ---- our codec, through the public handle functions ----

bool ours_encode(const std::vector<Recording>& in, Coded* out) {
    for (size_t i = 0; i < in.size(); i++) {
        const size_t n = in[i].pcm.size() / BRENVO_FRAME_SAMPLES;
        std::vector<unsigned char> bits(n * BRENVO_FRAME_BYTES);
        const unsigned long enc = Brenvo_init_encoder();
        if (enc == 0) return false;
        bool ok = true;
        for (size_t f = 0; f < n && ok; f++)
            ok = Brenvo_encoder(enc, &in[i].pcm[f * BRENVO_FRAME_SAMPLES], &bits[f * BRENVO_FRAME_BYTES]) == 1;
        Brenvo_release_encoder(enc);
        if (!ok) return false;
        if (out != nullptr) out->bytes[i] = std::move(bits);
    }
    return true;
}

bool ours_decode(const Coded& in) {
    short pcm[BRENVO_FRAME_SAMPLES];
    for (const std::vector<unsigned char>& bits : in.bytes) {
        const unsigned long dec = Brenvo_init_decoder();
        if (dec == 0) return false;
        bool ok = true;
        for (size_t f = 0; f < bits.size() / BRENVO_FRAME_BYTES && ok; f++) {
            ok = Brenvo_decoder(dec, &bits[f * BRENVO_FRAME_BYTES], pcm) == 1;
        }
        Brenvo_release_decoder(dec);
        if (!ok) return false;
    }
    return true;
}

// ---- libgsm ----

bool gsm_encode_all(std::vector<Recording>& in, Coded* out) {
    for (size_t i = 0; i < in.size(); i++) {
        const size_t n = peer_frames(in[i]);
        std::vector<unsigned char> bits(n * sizeof(gsm_frame));
        gsm g = gsm_create();
        if (g == nullptr) return false;
        // gsm_encode only reads its input, through a pointer that is not const.
        for (size_t f = 0; f < n; f++) gsm_encode(g, &in[i].pcm[f * kPeerFrame], &bits[f * sizeof(gsm_frame)]);
        gsm_destroy(g);
        if (out != nullptr) out->bytes[i] = std::move(bits);
    }
    return true;
}

bool gsm_decode_all(Coded& in) {
    short pcm[kPeerFrame];
    for (std::vector<unsigned char>& bits : in.bytes) {
        gsm g = gsm_create();
        if (g == nullptr) return false;
        bool ok = true;
        for (size_t f = 0; f < bits.size() / sizeof(gsm_frame) && ok; f++) {
            ok = gsm_decode(g, &bits[f * sizeof(gsm_frame)], pcm) == 0;
        }
        gsm_destroy(g);
        if (!ok) return false;
    }
    return true;
}

// ---- libopus ----

// A narrowband VoIP encoder at 8 kbit/s; complexity < 0 keeps the default.
OpusEncoder* opus_encoder(int complexity) {
    int err = 0;
    OpusEncoder* enc = opus_encoder_create(8000, 1, OPUS_APPLICATION_VOIP, &err);
    if (!opus_ok(err, "encoder_create")) return nullptr;
    const bool ok = opus_ok(opus_encoder_ctl(enc, OPUS_SET_BITRATE(kOpusBitrate)), "bitrate") &&
                    opus_ok(opus_encoder_ctl(enc, OPUS_SET_MAX_BANDWIDTH(OPUS_BANDWIDTH_NARROWBAND)), "bandwidth") &&
                    (complexity < 0 || opus_ok(opus_encoder_ctl(enc, OPUS_SET_COMPLEXITY(complexity)), "complexity"));
    if (!ok) {
        opus_encoder_destroy(enc);
        return nullptr;
    }
    return enc;
}

int opus_default_complexity() {
    OpusEncoder* enc = opus_encoder(-1);
    int c = -1;
    if (enc != nullptr) opus_encoder_ctl(enc, OPUS_GET_COMPLEXITY(&c));
    opus_encoder_destroy(enc);
    return c;
}

bool opus_encode_all(const std::vector<Recording>& in, int complexity, Coded* out) {
    unsigned char packet[kMaxPacket];
    for (size_t i = 0; i < in.size(); i++) {
        OpusEncoder* enc = opus_encoder(complexity);
        if (enc == nullptr) return false;
        std::vector<unsigned char> bytes;
        std::vector<int> sizes;
        bool ok = true;
        for (size_t f = 0; f < peer_frames(in[i]) && ok; f++) {
            const int len = opus_encode(enc, &in[i].pcm[f * kPeerFrame], kPeerFrame, packet, kMaxPacket);
            ok = opus_ok(len, "encode");
            if (ok && out != nullptr) {
                bytes.insert(bytes.end(), packet, packet + len);
                sizes.push_back(len);
            }
        }
        opus_encoder_destroy(enc);
        if (!ok) return false;
        if (out != nullptr) {
            out->bytes[i] = std::move(bytes);
            out->packet_sizes[i] = std::move(sizes);
        }
    }
    return true;
}

bool opus_decode_all(const Coded& in) {
    short pcm[kPeerFrame];
    for (size_t i = 0; i < in.bytes.size(); i++) {
        int err = 0;
        OpusDecoder* dec = opus_decoder_create(8000, 1, &err);
        if (!opus_ok(err, "decoder_create")) return false;
        size_t pos = 0;
        bool ok = true;
        for (size_t f = 0; f < in.packet_sizes[i].size() && ok; f++) {
            const int len = in.packet_sizes[i][f];
            ok = opus_ok(opus_decode(dec, &in.bytes[i][pos], len, pcm, kPeerFrame, 0), "decode");
            pos += static_cast<size_t>(len);
        }
        opus_decoder_destroy(dec);
        if (!ok) return false;
    }
    return true;
}

// ---- the comparison ----

struct Side {
    std::string name;   // for --only
    std::string label;  // in the table
    bool encoder;
    bool ours;
    std::function<bool()> prepare;  // makes a decoder's input (empty for an encoder)
    std::function<bool()> pass;     // codes the whole corpus once
    std::vector<double> seconds;
};

bool load(const std::vector<std::string>& paths, std::vector<Recording>& out) {
    for (const std::string& path : paths) {
        std::vector<unsigned char> bytes;
        if (!brenvo_test::read_file(path, bytes)) {
            std::fprintf(stderr, "bench_peers: cannot read %s\n", path.c_str());
            return false;
        }
        Recording r;
        r.name = path;
        const size_t n = bytes.size() / (2 * BRENVO_FRAME_SAMPLES) * BRENVO_FRAME_SAMPLES;
        r.pcm.resize(n);
        for (size_t i = 0; i < n; i++)
            r.pcm[i] = static_cast<short>(static_cast<int>((bytes[2 * i] | (bytes[2 * i + 1] << 8)) ^ 0x8000) - 0x8000);
        out.push_back(std::move(r));
    }
    return true;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

std::string cpu_model() {
    std::FILE* f = std::fopen("/proc/cpuinfo", "r");
    if (f == nullptr) return "unknown";
    char line[512];
    std::string model = "unknown";
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, "model name", 10) == 0) {
            const char* colon = std::strchr(line, ':');
            if (colon != nullptr) model = std::string(colon + 2, std::strcspn(colon + 2, "\n"));
            break;
        }
    }
    std::fclose(f);
    return model;
}

int usage(const char* argv0) {
    std::fprintf(stderr, "usage: %s [--reps N] [--only NAME | --list] [FILE.raw...]\n", argv0);
    return 2;
}

}  // namespace

// The one function that codes, so that callgrind can count it alone
// (--toggle-collect=brenvo_peer_pass).
extern "C" __attribute__((noinline)) bool brenvo_peer_pass(const std::function<bool()>* pass) { return (*pass)(); }

int main(int argc, char** argv) {
    int reps = 11;
    std::string only;
    bool list = false;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--reps") == 0 && i + 1 < argc) {
            reps = std::atoi(argv[++i]);
            if (reps < 0) return usage(argv[0]);
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else if (std::strcmp(argv[i], "--list") == 0) {
            list = true;
        } else if (argv[i][0] == '-') {
            return usage(argv[0]);
        } else {
            paths.push_back(argv[i]);
        }
    }
    if (paths.empty())
        for (const std::string& name : brenvo_test::speech_file_names()) paths.push_back(brenvo_test::speech_path(name));
    std::vector<Recording> corpus;
    if (!load(paths, corpus)) return 1;

    // The streams the decoders read, made by the encoders before any timing.
    const int c_default = opus_default_complexity();
    const std::string opus_default = "opus-c" + std::to_string(c_default);
    const size_t k = corpus.size();
    Coded ours_bits{std::vector<std::vector<unsigned char>>(k), {}};
    Coded gsm_bits{std::vector<std::vector<unsigned char>>(k), {}};
    Coded opus0_bits{std::vector<std::vector<unsigned char>>(k), std::vector<std::vector<int>>(k)};
    Coded opusd_bits{std::vector<std::vector<unsigned char>>(k), std::vector<std::vector<int>>(k)};
    std::vector<Side> sides = {
        {"brenvo-enc", "brenvo 8 kbit/s", true, true, {}, [&] { return ours_encode(corpus, nullptr); }, {}},
        {"gsm-enc", "libgsm 13 kbit/s", true, false, {}, [&] { return gsm_encode_all(corpus, nullptr); }, {}},
        {"opus-c0-enc", "libopus 8 kbit/s, complexity 0", true, false, {},
         [&] { return opus_encode_all(corpus, 0, nullptr); }, {}},
        {opus_default + "-enc", "libopus 8 kbit/s, complexity " + std::to_string(c_default) + " (default)", true,
         false, {}, [&] { return opus_encode_all(corpus, -1, nullptr); }, {}},
        {"brenvo-dec", "brenvo 8 kbit/s", false, true, [&] { return ours_encode(corpus, &ours_bits); },
         [&] { return ours_decode(ours_bits); }, {}},
        {"gsm-dec", "libgsm 13 kbit/s", false, false, [&] { return gsm_encode_all(corpus, &gsm_bits); },
         [&] { return gsm_decode_all(gsm_bits); }, {}},
        {"opus-c0-dec", "libopus 8 kbit/s, complexity-0 stream", false, false,
         [&] { return opus_encode_all(corpus, 0, &opus0_bits); }, [&] { return opus_decode_all(opus0_bits); }, {}},
        {opus_default + "-dec", "libopus 8 kbit/s, complexity-" + std::to_string(c_default) + " stream", false, false,
         [&] { return opus_encode_all(corpus, -1, &opusd_bits); }, [&] { return opus_decode_all(opusd_bits); }, {}},
    };
    if (list) {
        for (const Side& s : sides) std::printf("%s\n", s.name.c_str());
        return 0;
    }
    if (!only.empty()) {
        auto it = std::find_if(sides.begin(), sides.end(), [&](const Side& s) { return s.name == only; });
        if (it == sides.end()) {
            std::fprintf(stderr, "bench_peers: no codec side %s (--list names them)\n", only.c_str());
            return 2;
        }
        sides = {*it};
    } else if (reps < 1) {
        return usage(argv[0]);
    }
    for (const Side& s : sides)
        if (s.prepare && !s.prepare()) {
            std::fprintf(stderr, "bench_peers: %s failed on the corpus\n", s.name.c_str());
            return 1;
        }

    // Units of 10 ms each side codes per pass: ours whole 10 ms frames, the
    // peers whole 20 ms frames (two units each).
    double ours_units = 0, peer_units = 0;
    for (const Recording& r : corpus) {
        ours_units += static_cast<double>(r.pcm.size() / BRENVO_FRAME_SAMPLES);
        peer_units += 2.0 * static_cast<double>(peer_frames(r));
    }

    for (Side& s : sides)  // a pass of each first, untimed: caches, tables, page faults
        if (!brenvo_peer_pass(&s.pass)) return 1;
    for (int r = 0; r < reps; r++) {
        for (size_t j = 0; j < sides.size(); j++) {
            Side& s = sides[(j + static_cast<size_t>(r)) % sides.size()];
            const double t0 = thread_seconds();
            if (!brenvo_peer_pass(&s.pass)) return 1;
            s.seconds.push_back((thread_seconds() - t0) / (s.ours ? ours_units : peer_units));
        }
    }

    std::printf("%zu recordings, %.1f s of audio, %d interleaved repetitions, thread processor time\n", corpus.size(),
                ours_units / 100.0, reps);
    std::printf("CPU %s; brenvo kernel level %s\n", cpu_model().c_str(),
                brenvo::kernel_level_name(brenvo::kernel_level()));
    std::printf("\n%-44s %-8s %12s %12s\n", "codec", "side", "us per 10ms", "fastest");
    for (const Side& s : sides)
        if (!s.seconds.empty())
            std::printf("%-44s %-8s %12.3f %12.3f\n", s.label.c_str(), s.encoder ? "encoder" : "decoder",
                        1e6 * median(s.seconds), 1e6 * *std::min_element(s.seconds.begin(), s.seconds.end()));
    if (sides.size() == 1) {
        // For counting: brenvo_peer_pass ran this often over this many 10 ms.
        std::printf("passes %d\nunits %.0f\n", reps + 1, sides[0].ours ? ours_units : peer_units);
        return 0;
    }

    std::printf("\nours / peer, time per 10 ms (median of the %d paired repetitions)\n", reps);
    for (const Side& ours : sides) {
        if (!ours.ours) continue;
        for (const Side& peer : sides) {
            if (peer.ours || peer.encoder != ours.encoder) continue;
            std::vector<double> ratio;
            for (int r = 0; r < reps; r++) ratio.push_back(ours.seconds[r] / peer.seconds[r]);
            std::printf("%-8s vs %-44s %6.2f\n", ours.encoder ? "encoder" : "decoder", peer.label.c_str(),
                        median(ratio));
        }
    }
    return 0;
}
