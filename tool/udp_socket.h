// UDP sockets for live RTP: addresses written as people write them
// ("127.0.0.1:5004", "[::1]:5004", "localhost:5004"), a socket to send from,
// and one bound to receive on with each datagram's kernel arrival time.
#ifndef BRENVO_TOOL_UDP_SOCKET_H
#define BRENVO_TOOL_UDP_SOCKET_H

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace brenvo_tool {

struct Endpoint {
    sockaddr_storage address{};
    socklen_t length = 0;

    int family() const { return address.ss_family; }
};

// "HOST:PORT" or "[IPV6]:PORT": HOST an IPv4 or IPv6 address or a name
// (the first address it resolves to), PORT 0 to 65535 (0 only when
// any_port: the system picks one). False with message set when the text is
// not such an address or does not resolve.
bool parse_endpoint(const std::string& text, bool any_port, Endpoint& endpoint, std::string& message);

// "127.0.0.1:5004", "[::1]:5004".
std::string endpoint_text(const sockaddr* address);
inline std::string endpoint_text(const Endpoint& e) { return endpoint_text(reinterpret_cast<const sockaddr*>(&e.address)); }

// One datagram as it arrived.
struct Datagram {
    std::size_t size = 0;
    std::int64_t arrival_us = 0;  // on the monotonic clock (monotonic_us())
    Endpoint from;
};

class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // A socket of the destination's family, on a port the system picks.
    // False with message set on failure.
    bool open_for(const Endpoint& destination, std::string& message);

    // A socket bound to local, with kernel receive timestamps and a large
    // receive buffer (a sender running ahead of real time must not
    // overflow it). False with message set on failure ("address in use").
    bool bind_to(const Endpoint& local, std::string& message);

    int fd() const { return fd_; }

    // The address the socket is bound to (the port the system picked).
    Endpoint local() const;

    // Sends one datagram; false with errno set on failure.
    bool send_to(const Endpoint& destination, const unsigned char* data, std::size_t size);

    // Takes one waiting datagram into data[0..capacity) without waiting:
    // true with datagram filled in (size is the datagram's whole length,
    // which may exceed capacity), false when none is waiting (errno
    // EAGAIN) or on failure. The arrival time is the kernel's receive
    // timestamp carried over to the monotonic clock, so that neither the
    // time this program took to come to the datagram nor a step of the
    // wall clock moves it.
    bool receive(unsigned char* data, std::size_t capacity, Datagram& datagram);

private:
    int fd_ = -1;
};

// Microseconds on CLOCK_MONOTONIC.
std::int64_t monotonic_us();

}  // namespace brenvo_tool

#endif
