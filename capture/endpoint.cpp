#include "endpoint.h"

#include <arpa/inet.h>

namespace brenvo::capture {

bool Address::unspecified() const {
    for (const std::uint8_t b : bytes)
        if (b != 0) return false;
    return true;
}

std::string Address::text() const {
    char buf[INET6_ADDRSTRLEN];
    if (family == 4) return inet_ntop(AF_INET, bytes, buf, sizeof buf) ? buf : "?";
    if (family == 6) return inet_ntop(AF_INET6, bytes, buf, sizeof buf) ? buf : "?";
    return "?";
}

bool Address::parse(const std::string& text, Address& out) {
    Address a;
    if (inet_pton(AF_INET, text.c_str(), a.bytes) == 1) {
        a.family = 4;
    } else if (inet_pton(AF_INET6, text.c_str(), a.bytes) == 1) {
        a.family = 6;
    } else {
        return false;
    }
    out = a;
    return true;
}

std::string Endpoint::text() const {
    const std::string a = address.text();
    return (address.family == 6 ? "[" + a + "]" : a) + ":" + std::to_string(port);
}

std::size_t hash_endpoint(const Endpoint& e) {
    // FNV-1a over the bytes that make the endpoint.
    std::uint64_t h = 1469598103934665603ull ^ e.address.family;
    const int n = e.address.family == 6 ? 16 : 4;
    for (int i = 0; i < n; i++) h = (h ^ e.address.bytes[i]) * 1099511628211ull;
    h = (h ^ (e.port & 0xFF)) * 1099511628211ull;
    h = (h ^ (e.port >> 8)) * 1099511628211ull;
    return static_cast<std::size_t>(h);
}

}  // namespace brenvo::capture
