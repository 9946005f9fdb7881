// IP fragments joined again into whole datagrams, in bounded memory: at most
// kMaxDatagrams being joined at once (the oldest is dropped for a new one),
// each at most 65535 bytes, and a datagram whose fragments have not all come
// within kTimeoutUs of capture time after its first one is dropped. Overlaps
// keep the bytes that came first, so no fragment rewrites another's.
#ifndef BRENVO_CAPTURE_FRAGMENT_REASSEMBLY_H
#define BRENVO_CAPTURE_FRAGMENT_REASSEMBLY_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "endpoint.h"

namespace brenvo::capture {

struct FragmentKey {
    Address source, destination;
    std::uint32_t id = 0;      // IPv4 identification or IPv6 fragment identification
    std::uint8_t protocol = 0; // the transport protocol the datagram carries
    bool operator==(const FragmentKey& o) const {
        return id == o.id && protocol == o.protocol && source == o.source && destination == o.destination;
    }
};

struct FragmentCounts {
    std::uint64_t fragments = 0;    // fragments taken in
    std::uint64_t reassembled = 0;  // datagrams made whole
    std::uint64_t dropped = 0;      // datagrams given up: timed out, crowded out, too long or left at the end
};

class FragmentReassembler {
public:
    static constexpr std::size_t kMaxDatagrams = 256;
    static constexpr std::int64_t kTimeoutUs = 30'000'000;
    static constexpr std::size_t kMaxBytes = 65535;

    // Takes one fragment: `offset` bytes into the datagram, `more` when
    // fragments follow it. Returns true when the datagram is now whole, its
    // bytes in `out` (valid until the next call).
    bool add(const FragmentKey& key, std::size_t offset, bool more, const std::uint8_t* data, std::size_t size,
             std::int64_t time_us, std::vector<std::uint8_t>& out);

    // Gives up on every datagram still incomplete (the end of the capture).
    void finish();

    const FragmentCounts& counts() const { return counts_; }

private:
    struct Pending {
        FragmentKey key;
        std::int64_t first_us = 0;
        std::size_t total = 0;              // known once the last fragment came; 0 before
        std::vector<std::uint8_t> bytes;
        std::vector<std::pair<std::size_t, std::size_t>> have;  // [begin, end) ranges, sorted, disjoint
    };

    void expire(std::int64_t time_us);
    static bool complete(const Pending& p);
    static void insert_range(Pending& p, std::size_t begin, std::size_t end, const std::uint8_t* data);

    std::vector<Pending> pending_;
    FragmentCounts counts_;
};

}  // namespace brenvo::capture

#endif
