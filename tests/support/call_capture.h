// Synthesized captures of calls: two-way RTP of this codec made by the RTP
// layer's packetizer from given frames, in Ethernet/IPv4/UDP frames, written
// as a pcap file by libpcap. For the capture tests and the extraction
// benchmark.
#ifndef BRENVO_TEST_CALL_CAPTURE_H
#define BRENVO_TEST_CALL_CAPTURE_H

#include <cstdint>
#include <string>
#include <vector>

namespace brenvo_test {

struct CallCaptureSettings {
    int calls = 1;
    double seconds = 10;
    bool one_way = false;              // caller to callee only
    unsigned ptime_ms = 20;
    int payload_type = 18;
    std::int64_t start_us = 1700000000LL * 1000000;
    std::uint16_t caller_port = 20000; // call c: caller_port + 2c, callee_port + 2c
    std::uint16_t callee_port = 40000;
};

// Stream s of a capture (call s / 2, the caller's when s is even): its SSRC,
// first sequence number and timestamp, and where in `frames` it starts.
std::uint32_t capture_ssrc(int stream);
std::uint16_t capture_first_sequence(int stream);
std::uint32_t capture_first_timestamp(int stream);
std::size_t capture_first_frame(int stream, std::size_t frames);

// Writes the capture to path; `frames` (10 bytes each) are looped through.
// Returns an empty string, or why it failed.
std::string write_call_capture(const std::string& path, const CallCaptureSettings& settings,
                               const std::vector<unsigned char>& frames);

}  // namespace brenvo_test

#endif
