// Crafted RTP packets for the RTP tests: every header field settable, the
// frames made from their own timestamps so that a played frame tells which
// frame time it came from.
#ifndef BRENVO_TEST_RTP_PACKETS_H
#define BRENVO_TEST_RTP_PACKETS_H

#include <cstdint>
#include <vector>

#include "brenvo_rtp.h"

namespace brenvo_test {

using Bytes = std::vector<unsigned char>;

// Frame bytes for the frame time starting at `timestamp`: the timestamp in
// bytes 0-3, then 0xA5 (never ten zero bytes, the codec's lost frame).
inline void frame_of(std::uint32_t timestamp, unsigned char* frame) {
    for (int i = 0; i < 4; i++) frame[i] = static_cast<unsigned char>(timestamp >> (24 - 8 * i));
    for (int i = 4; i < BRENVO_FRAME_BYTES; i++) frame[i] = 0xA5;
}

inline std::uint32_t timestamp_of(const unsigned char* frame) {
    return (std::uint32_t{frame[0]} << 24) | (std::uint32_t{frame[1]} << 16) | (std::uint32_t{frame[2]} << 8) |
           frame[3];
}

struct RtpPacket {
    int version = 2;
    bool marker = false;
    int payload_type = BRENVO_RTP_PAYLOAD_TYPE;
    std::uint16_t sequence = 0;
    std::uint32_t timestamp = 0;
    std::uint32_t ssrc = 0x11223344;
    std::vector<std::uint32_t> csrc;
    bool extension = false;
    std::uint16_t extension_profile = 0xBEDE;
    std::vector<std::uint32_t> extension_words;
    int speech_frames = 2;
    bool sid = false;
    int padding = 0;  // bytes of padding, count byte included; 0 for none

    Bytes bytes() const {
        Bytes b;
        auto put16 = [&b](std::uint32_t v) {
            b.push_back(static_cast<unsigned char>(v >> 8));
            b.push_back(static_cast<unsigned char>(v));
        };
        auto put32 = [&put16](std::uint32_t v) {
            put16(v >> 16);
            put16(v & 0xFFFF);
        };
        b.push_back(static_cast<unsigned char>((version << 6) | (padding ? 0x20 : 0) | (extension ? 0x10 : 0) |
                                               static_cast<int>(csrc.size())));
        b.push_back(static_cast<unsigned char>((marker ? 0x80 : 0) | payload_type));
        put16(sequence);
        put32(timestamp);
        put32(ssrc);
        for (std::uint32_t c : csrc) put32(c);
        if (extension) {
            put16(extension_profile);
            put16(static_cast<std::uint32_t>(extension_words.size()));
            for (std::uint32_t w : extension_words) put32(w);
        }
        for (int i = 0; i < speech_frames; i++) {
            unsigned char frame[BRENVO_FRAME_BYTES];
            frame_of(timestamp + static_cast<std::uint32_t>(BRENVO_RTP_FRAME_TICKS * i), frame);
            b.insert(b.end(), frame, frame + BRENVO_FRAME_BYTES);
        }
        if (sid) {
            b.push_back(0x3C);
            b.push_back(0x1F);
        }
        for (int i = 1; i < padding; i++) b.push_back(0);
        if (padding) b.push_back(static_cast<unsigned char>(padding));
        return b;
    }
};

}  // namespace brenvo_test

#endif
