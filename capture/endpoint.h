// An IPv4 or IPv6 address with a UDP port, as the capture layer keys flows
// and as the report writes them ("192.0.2.1:5004", "[2001:db8::1]:5004").
#ifndef BRENVO_CAPTURE_ENDPOINT_H
#define BRENVO_CAPTURE_ENDPOINT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace brenvo::capture {

struct Address {
    std::uint8_t family = 0;       // 4 or 6; 0 for none
    std::uint8_t bytes[16] = {};   // IPv4 in the first 4, the rest zero

    bool operator==(const Address& o) const {
        return family == o.family && std::memcmp(bytes, o.bytes, sizeof bytes) == 0;
    }
    bool operator!=(const Address& o) const { return !(*this == o); }
    bool unspecified() const;      // 0.0.0.0 or ::
    std::string text() const;      // dotted quad, or RFC 5952 text for IPv6
    // Reads "192.0.2.1" or "2001:db8::1"; false for anything else.
    static bool parse(const std::string& text, Address& out);
};

struct Endpoint {
    Address address;
    std::uint16_t port = 0;

    bool operator==(const Endpoint& o) const { return port == o.port && address == o.address; }
    bool operator!=(const Endpoint& o) const { return !(*this == o); }
    // "address:port", IPv6 in brackets.
    std::string text() const;
};

// One direction of a UDP flow.
struct Flow {
    Endpoint source, destination;
    bool operator==(const Flow& o) const { return source == o.source && destination == o.destination; }
    Flow mirrored() const { return {destination, source}; }
};

std::size_t hash_endpoint(const Endpoint& e);

struct EndpointHash {
    std::size_t operator()(const Endpoint& e) const { return hash_endpoint(e); }
};
struct FlowHash {
    std::size_t operator()(const Flow& f) const {
        return hash_endpoint(f.source) * 0x9E3779B97F4A7C15ull ^ hash_endpoint(f.destination);
    }
};

}  // namespace brenvo::capture

#endif
