#include "network_layers.h"

#include <pcap/dlt.h>

#include <cstring>

namespace brenvo::capture {

namespace {

constexpr unsigned kEtherIpv4 = 0x0800;
constexpr unsigned kEtherIpv6 = 0x86DD;
constexpr unsigned kEtherVlan = 0x8100;  // 802.1Q
constexpr unsigned kEtherQinQ = 0x88A8;  // 802.1ad
constexpr unsigned kEtherQinQOld = 0x9100;
constexpr std::uint8_t kUdp = 17;

unsigned be16(const std::uint8_t* p) { return static_cast<unsigned>(p[0]) << 8 | p[1]; }
std::uint32_t be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[2]) << 16 |
           static_cast<std::uint32_t>(p[1]) << 8 | p[0];
}

// The address families a BSD loopback header may hold for IP: AF_INET is 2
// everywhere, AF_INET6 is 24 (NetBSD, OpenBSD), 28 (FreeBSD), 30 (macOS) or 10 (Linux).
int loopback_family(std::uint32_t af) {
    if (af == 2) return 4;
    if (af == 24 || af == 28 || af == 30 || af == 10) return 6;
    return 0;
}

}  // namespace

bool link_type_supported(int dlt) {
    switch (dlt) {
        case DLT_EN10MB: case DLT_LINUX_SLL: case DLT_LINUX_SLL2: case DLT_RAW: case DLT_IPV4: case DLT_IPV6:
        case DLT_NULL: case DLT_LOOP:
            return true;
        default:
            return false;
    }
}

bool NetworkLayers::udp(const std::uint8_t* data, std::size_t n, std::int64_t t, UdpDatagram& out) {
    switch (dlt_) {
        case DLT_EN10MB: {
            if (n < 14) break;
            return from_ethertype(be16(data + 12), data + 14, n - 14, t, out);
        }
        case DLT_LINUX_SLL: {
            // packet type, ARPHRD type, address length, 8 address bytes, protocol
            if (n < 16) break;
            return from_ethertype(be16(data + 14), data + 16, n - 16, t, out);
        }
        case DLT_LINUX_SLL2: {
            // protocol, reserved, interface index, ARPHRD type, packet type, address length, 8 address bytes
            if (n < 20) break;
            return from_ethertype(be16(data), data + 20, n - 20, t, out);
        }
        case DLT_RAW: case DLT_IPV4: case DLT_IPV6: {
            if (n < 1) break;
            const int version = data[0] >> 4;
            if (version == 4) return from_ipv4(data, n, t, out);
            if (version == 6) return from_ipv6(data, n, t, out);
            counts_.not_ip++;
            return false;
        }
        case DLT_NULL: case DLT_LOOP: {
            if (n < 4) break;
            // DLT_NULL holds the family in the capturing host's byte order, DLT_LOOP in network order.
            int family = dlt_ == DLT_LOOP ? loopback_family(be32(data)) : loopback_family(le32(data));
            if (family == 0 && dlt_ == DLT_NULL) family = loopback_family(be32(data));
            if (family == 4) return from_ipv4(data + 4, n - 4, t, out);
            if (family == 6) return from_ipv6(data + 4, n - 4, t, out);
            counts_.not_ip++;
            return false;
        }
        default:
            return false;
    }
    counts_.malformed++;
    return false;
}

bool NetworkLayers::from_ethertype(unsigned type, const std::uint8_t* p, std::size_t n, std::int64_t t,
                                   UdpDatagram& out) {
    // VLAN tags, any number of them (QinQ is two): 2 bytes of tag, 2 of the next type.
    for (int tags = 0; type == kEtherVlan || type == kEtherQinQ || type == kEtherQinQOld; tags++) {
        if (n < 4 || tags == 8) {
            counts_.malformed++;
            return false;
        }
        type = be16(p + 2);
        p += 4;
        n -= 4;
    }
    if (type == kEtherIpv4) return from_ipv4(p, n, t, out);
    if (type == kEtherIpv6) return from_ipv6(p, n, t, out);
    counts_.not_ip++;
    return false;
}

bool NetworkLayers::from_ipv4(const std::uint8_t* p, std::size_t n, std::int64_t t, UdpDatagram& out) {
    if (n < 20 || (p[0] >> 4) != 4) {
        counts_.malformed++;
        return false;
    }
    const std::size_t header = static_cast<std::size_t>(p[0] & 0x0F) * 4;
    const std::size_t total = be16(p + 2);
    if (header < 20 || total < header) {
        counts_.malformed++;
        return false;
    }
    if (total > n) {
        counts_.snapped++;
        return false;
    }
    Address src, dst;
    src.family = dst.family = 4;
    std::memcpy(src.bytes, p + 12, 4);
    std::memcpy(dst.bytes, p + 16, 4);
    const std::uint8_t protocol = p[9];
    const unsigned flags_offset = be16(p + 6);
    const bool more = (flags_offset & 0x2000) != 0;
    const std::size_t offset = static_cast<std::size_t>(flags_offset & 0x1FFF) * 8;
    const std::uint8_t* payload = p + header;
    const std::size_t size = total - header;
    if (more || offset != 0) {
        if (protocol != kUdp) {
            counts_.not_udp++;
            return false;
        }
        FragmentKey key;
        key.source = src;
        key.destination = dst;
        key.id = be16(p + 4);
        key.protocol = protocol;
        if (!fragments_.add(key, offset, more, payload, size, t, joined_)) return false;
        return from_udp(src, dst, joined_.data(), joined_.size(), out);
    }
    if (protocol != kUdp) {
        counts_.not_udp++;
        return false;
    }
    return from_udp(src, dst, payload, size, out);
}

bool NetworkLayers::from_ipv6(const std::uint8_t* p, std::size_t n, std::int64_t t, UdpDatagram& out) {
    if (n < 40 || (p[0] >> 4) != 6) {
        counts_.malformed++;
        return false;
    }
    const std::size_t length = be16(p + 4);  // after the fixed header (0: a jumbogram, which UDP here never is)
    if (40 + length > n) {
        counts_.snapped++;
        return false;
    }
    Address src, dst;
    src.family = dst.family = 6;
    std::memcpy(src.bytes, p + 8, 16);
    std::memcpy(dst.bytes, p + 24, 16);
    std::uint8_t next = p[6];
    const std::uint8_t* q = p + 40;
    std::size_t left = length;
    // Extension headers: hop-by-hop 0, routing 43, destination options 60 (8-byte units), fragment 44.
    for (int hops = 0; hops < 16; hops++) {
        if (next == kUdp) return from_udp(src, dst, q, left, out);
        if (next == 0 || next == 43 || next == 60) {
            if (left < 8) break;
            const std::size_t len = (static_cast<std::size_t>(q[1]) + 1) * 8;
            if (len > left) break;
            next = q[0];
            q += len;
            left -= len;
            continue;
        }
        if (next == 44) {
            if (left < 8) break;
            FragmentKey key;
            key.source = src;
            key.destination = dst;
            key.id = be32(q + 4);
            key.protocol = q[0];
            const unsigned offset_flags = be16(q + 2);
            if (key.protocol != kUdp) {
                counts_.not_udp++;
                return false;
            }
            if (!fragments_.add(key, static_cast<std::size_t>(offset_flags & 0xFFF8), (offset_flags & 1) != 0,
                                q + 8, left - 8, t, joined_))
                return false;
            return from_udp(src, dst, joined_.data(), joined_.size(), out);
        }
        counts_.not_udp++;
        return false;
    }
    counts_.malformed++;
    return false;
}

bool NetworkLayers::from_udp(const Address& src, const Address& dst, const std::uint8_t* p, std::size_t n,
                             UdpDatagram& out) {
    if (n < 8) {
        counts_.malformed++;
        return false;
    }
    const std::size_t length = be16(p + 4);
    if (length < 8 || length > n) {
        counts_.malformed++;
        return false;
    }
    out.flow.source.address = src;
    out.flow.source.port = static_cast<std::uint16_t>(be16(p));
    out.flow.destination.address = dst;
    out.flow.destination.port = static_cast<std::uint16_t>(be16(p + 2));
    out.payload = p + 8;
    out.size = length - 8;
    counts_.udp++;
    return true;
}

}  // namespace brenvo::capture
