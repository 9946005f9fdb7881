// From a captured frame to the UDP datagram it carries: the link layer
// (Ethernet with 802.1Q and QinQ tags, Linux cooked v1 and v2, raw IP, BSD
// null and OpenBSD loopback), IPv4 and IPv6 (extension headers skipped, the
// fragments of both joined again), UDP. Never reads outside the captured
// bytes; lengths come from the IP header, so Ethernet padding is dropped.
#ifndef BRENVO_CAPTURE_NETWORK_LAYERS_H
#define BRENVO_CAPTURE_NETWORK_LAYERS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "endpoint.h"
#include "fragment_reassembly.h"

namespace brenvo::capture {

struct UdpDatagram {
    Flow flow;
    const std::uint8_t* payload = nullptr;
    std::size_t size = 0;
};

// What the layers below UDP made of the frames.
struct LayerCounts {
    std::uint64_t not_ip = 0;        // ARP, LLDP and other link-layer protocols
    std::uint64_t not_udp = 0;       // TCP, ICMP and other IP protocols
    std::uint64_t malformed = 0;     // IP or UDP headers that contradict themselves or the frame
    std::uint64_t snapped = 0;       // cut by the capture's snapshot length before the datagram's end
    std::uint64_t udp = 0;           // UDP datagrams found (a reassembled one once)
};

// The link types read (libpcap's DLT_ values); false for any other.
bool link_type_supported(int dlt);

class NetworkLayers {
public:
    explicit NetworkLayers(int dlt) : dlt_(dlt) {}

    // Decodes one frame of caplen captured bytes. Returns true with the
    // datagram in `out` (its payload points into data or into storage kept
    // until the next call) when the frame holds a whole UDP datagram.
    bool udp(const std::uint8_t* data, std::size_t caplen, std::int64_t time_us, UdpDatagram& out);

    void finish() { fragments_.finish(); }

    const LayerCounts& counts() const { return counts_; }
    const FragmentCounts& fragment_counts() const { return fragments_.counts(); }

private:
    bool from_ethertype(unsigned type, const std::uint8_t* p, std::size_t n, std::int64_t t, UdpDatagram& out);
    bool from_ipv4(const std::uint8_t* p, std::size_t n, std::int64_t t, UdpDatagram& out);
    bool from_ipv6(const std::uint8_t* p, std::size_t n, std::int64_t t, UdpDatagram& out);
    bool from_udp(const Address& src, const Address& dst, const std::uint8_t* p, std::size_t n, UdpDatagram& out);

    int dlt_;
    LayerCounts counts_;
    FragmentReassembler fragments_;
    std::vector<std::uint8_t> joined_;
};

}  // namespace brenvo::capture

#endif
