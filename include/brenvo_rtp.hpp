// brenvo_rtp.hpp - C++17 interface to Brenvo's RTP layer, header-only, over
// the C functions of brenvo_rtp.h (read that header for the payload format,
// the silence rules, the statuses and the statistics, which hold here
// unchanged).
//
// Copyright (c) The Brenvo authors. BSD 2-Clause licence (see LICENSE).
//
//     brenvo::rtp::Packetizer packetizer;                  // 20 ms, random SSRC
//     unsigned char packet[BRENVO_RTP_MAX_PACKET_BYTES];
//     if (std::size_t n = packetizer.speech(frame, packet)) send(packet, n);
//
//     brenvo::rtp::PlayoutBuffer playout;                  // by arrival, 60 ms
//     playout.push(View<const unsigned char>(data, size), arrival_us);
//     brenvo::rtp::Decision d;                             // every 10 ms:
//     playout.pull(now_us, d);
//     brenvo::rtp::render(decoder, d, samples);            // 80 samples
//
// Packetizer and PlayoutBuffer own one handle each: move-only, released by
// the destructor. What becomes of a packet (malformed, late, a duplicate...)
// and of a pull (NOT_READY, END) is a status returned, never an exception.
// Exceptions are for refused calls only:
//   std::invalid_argument  a setting out of range, a frame of the wrong size,
//                          a buffer too small;
//   std::bad_alloc         memory ran out making an object;
//   std::runtime_error     no random source for a packetizer's SSRC;
//   std::logic_error       a call on a moved-from object (a Decoder given to
//                          render too), or a push after finish.
#ifndef BRENVO_RTP_HPP
#define BRENVO_RTP_HPP

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "brenvo.hpp"
#include "brenvo_rtp.h"

namespace brenvo::rtp {

using Packet = BrenvoRtpPacket;
using Decision = BrenvoRtpDecision;
using Stats = BrenvoRtpStats;
using PacketizerConfig = BrenvoRtpPacketizerConfig;
using PacketizerInfo = BrenvoRtpPacketizerInfo;
using PlayoutConfig = BrenvoRtpPlayoutConfig;

inline const char* status_text(int status) noexcept { return Brenvo_rtp_status_text(status); }

inline PacketizerConfig packetizer_defaults() noexcept {
    PacketizerConfig config;
    Brenvo_rtp_packetizer_defaults(&config);
    return config;
}

inline PlayoutConfig playout_defaults(int mode = BRENVO_RTP_BY_ARRIVAL) noexcept {
    PlayoutConfig config;
    Brenvo_rtp_playout_defaults(&config, mode);
    return config;
}

// Reads one packet (see Brenvo_rtp_parse); returns the status.
inline int parse(View<const unsigned char> data, Packet& packet, int payload_type = BRENVO_RTP_PAYLOAD_TYPE) noexcept {
    return Brenvo_rtp_parse(data.data(), data.size(), payload_type, &packet);
}

namespace detail {

// Throws for the statuses of a refused call; returns any other.
inline int checked(int status, const char* call) {
    const std::string what = std::string("brenvo::rtp::") + call + ": " + status_text(status);
    switch (status) {
        case BRENVO_RTP_ERR_ARGUMENT:
        case BRENVO_RTP_ERR_CONFIG:
        case BRENVO_RTP_ERR_ROOM: throw std::invalid_argument(what);
        case BRENVO_RTP_ERR_MEMORY: throw std::bad_alloc();
        case BRENVO_RTP_ERR_HANDLE:
        case BRENVO_RTP_ERR_FINISHED: throw std::logic_error(what);
        case BRENVO_RTP_ERR_RANDOM: throw std::runtime_error(what);
        default: return status;
    }
}

// The handle, or std::logic_error after a move (the C call would refuse
// the null handle; this says why).
inline unsigned long live(unsigned long handle, const char* cls) {
    if (handle == 0) throw std::logic_error(std::string("brenvo::rtp::") + cls + ": used after it was moved from");
    return handle;
}

}  // namespace detail

// Frames into packets (see Brenvo_rtp_packetize). Each call takes the next
// 10 ms and returns the length of the packet written to `packet`, 0 when
// none is complete yet; BRENVO_RTP_MAX_PACKET_BYTES is always room enough.
class Packetizer : public brenvo::detail::Owned<Brenvo_rtp_release_packetizer> {
public:
    explicit Packetizer(const PacketizerConfig& config = packetizer_defaults()) {
        detail::checked(Brenvo_rtp_init_packetizer(&config, &handle_), "Packetizer");
    }

    std::size_t speech(View<const unsigned char> frame, View<unsigned char> packet) {
        return add(BRENVO_RTP_SPEECH, frame, BRENVO_FRAME_BYTES, packet);
    }
    std::size_t sid(View<const unsigned char> frame, View<unsigned char> packet) {
        return add(BRENVO_RTP_SID, frame, BRENVO_RTP_SID_BYTES, packet);
    }
    std::size_t silence(View<unsigned char> packet) {
        return add(BRENVO_RTP_SILENCE, View<const unsigned char>(nullptr, 0), 0, packet);
    }
    // The frames waiting, as a shorter packet (0 when there are none).
    std::size_t flush(View<unsigned char> packet) {
        std::size_t size = 0;
        detail::checked(Brenvo_rtp_packetizer_flush(live(), packet.data(), packet.size(), &size), "flush");
        return size;
    }

    PacketizerInfo info() const {
        PacketizerInfo info;
        detail::checked(Brenvo_rtp_packetizer_info(live(), &info), "info");
        return info;
    }

private:
    unsigned long live() const { return detail::live(handle_, "Packetizer"); }

    std::size_t add(int kind, View<const unsigned char> frame, std::size_t bytes, View<unsigned char> packet) {
        const unsigned long handle = live();
        if (frame.size() != bytes)
            throw std::invalid_argument("brenvo::rtp::Packetizer: a frame of " + std::to_string(frame.size()) +
                                        " bytes, " + std::to_string(bytes) + " expected");
        std::size_t size = 0;
        detail::checked(Brenvo_rtp_packetize(handle, kind, frame.data(), packet.data(), packet.size(), &size),
                        "Packetizer");
        return size;
    }
};

// One stream's playout buffer (see Brenvo_rtp_playout_push and _pull).
class PlayoutBuffer : public brenvo::detail::Owned<Brenvo_rtp_release_playout> {
public:
    explicit PlayoutBuffer(const PlayoutConfig& config = playout_defaults()) {
        detail::checked(Brenvo_rtp_init_playout(&config, &handle_), "PlayoutBuffer");
    }

    // What became of the packet: BRENVO_RTP_OK or a packet status.
    int push(View<const unsigned char> packet, std::int64_t arrival_us) {
        return detail::checked(Brenvo_rtp_playout_push(live(), packet.data(), packet.size(), arrival_us), "push");
    }
    // BRENVO_RTP_OK with a decision, BRENVO_RTP_NOT_READY or BRENVO_RTP_END.
    int pull(std::int64_t now_us, Decision& decision) {
        return detail::checked(Brenvo_rtp_playout_pull(live(), now_us, &decision), "pull");
    }
    void finish() { detail::checked(Brenvo_rtp_playout_finish(live()), "finish"); }

    Stats stats() const {
        Stats stats;
        detail::checked(Brenvo_rtp_playout_stats(live(), &stats), "stats");
        return stats;
    }

private:
    unsigned long live() const { return detail::live(handle_, "PlayoutBuffer"); }
};

// The decision's 80 samples through the decoder (see Brenvo_rtp_render).
inline void render(const Decoder& decoder, const Decision& decision, View<short> samples) {
    if (samples.size() < frame_samples)
        throw std::invalid_argument("brenvo::rtp::render: room for " + std::to_string(samples.size()) +
                                    " samples, 80 needed");
    detail::checked(Brenvo_rtp_render(decoder.handle(), &decision, samples.data()), "render");
}

}  // namespace brenvo::rtp

#endif
