// make_call_capture FRAMES OUT.pcap [--calls N] [--seconds S] [--one-way]
//                   [--ptime MS] [--payload-type PT]
// Writes a capture of N two-way calls (or one-way streams) of RTP made by
// the RTP layer's packetizer from the frames in FRAMES, looped; stream s is
// call s/2, the caller's when s is even (see tests/support/call_capture.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "call_capture.h"

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_call_capture FRAMES OUT.pcap [--calls N] [--seconds S] [--one-way] "
                             "[--ptime MS] [--payload-type PT]\n");
        return 2;
    }
    brenvo_test::CallCaptureSettings settings;
    for (int i = 3; i < argc; i++) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--calls") { settings.calls = std::atoi(v); i++; }
        else if (a == "--seconds") { settings.seconds = std::atof(v); i++; }
        else if (a == "--ptime") { settings.ptime_ms = static_cast<unsigned>(std::atoi(v)); i++; }
        else if (a == "--payload-type") { settings.payload_type = std::atoi(v); i++; }
        else if (a == "--one-way") { settings.one_way = true; }
        else { std::fprintf(stderr, "make_call_capture: unknown option %s\n", a.c_str()); return 2; }
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<unsigned char> frames((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string error = brenvo_test::write_call_capture(argv[2], settings, frames);
    if (!error.empty()) {
        std::fprintf(stderr, "make_call_capture: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
