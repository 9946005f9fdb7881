/*
 * Parses and prints addresses and wraps one UDP socket for both commands. A sender opens it for
 * its destination's address family and calls send_to; a receiver binds it and calls receive until
 * that returns false, with the reason in errno. Arrival times come out on the monotonic clock that
 * monotonic_us reads, so callers can compare them with their own deadlines even though the kernel
 * stamps datagrams with the wall clock.
 */
#include "udp_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace brenvo_tool {

namespace {

// What the receive buffer is asked to hold: about 20 s of 20 ms packets as
// the kernel counts them; the system caps it at net.core.rmem_max.
constexpr int kReceiveBufferBytes = 4 << 20;

std::int64_t clock_us(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return std::int64_t{t.tv_sec} * 1000000 + t.tv_nsec / 1000;
}

std::string system_reason(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::int64_t monotonic_us() { return clock_us(CLOCK_MONOTONIC); }

// endpoint is written only on success; on failure message says why. A host name is looked up here,
// which may block.
bool parse_endpoint(const std::string& text, bool any_port, Endpoint& endpoint, std::string& message) {
    std::string host, port;
    if (!text.empty() && text[0] == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            message = "'" + text + "' is not an address and port: an IPv6 address is written [ADDRESS]:PORT";
            return false;
        }
        // In [::1]:5004 the bracket closes at index 4, so the host is ::1 and the port starts at
        // index 6.
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else {
        const std::size_t colon = text.rfind(':');
        if (colon == std::string::npos) {
            message = "'" + text + "' has no port: ADDRESS:PORT, such as 127.0.0.1:5004 or [::1]:5004";
            return false;
        }
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        // The split is at the last colon, so ::1:5004 leaves ::1 as the host; a colon in it shows
        // that the brackets are missing.
        if (host.find(':') != std::string::npos) {
            message = "'" + text + "': an IPv6 address goes in brackets, as in [::1]:5004";
            return false;
        }
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long number = std::strtoul(port.c_str(), &end, 10);
    const unsigned long lowest = any_port ? 0 : 1;
    if (port.empty() || port[0] == '-' || *end != '\0' || errno != 0 || number < lowest || number > 65535) {
        message = "'" + text + "': the port must be a number from " + std::to_string(lowest) + " to 65535";
        return false;
    }
    if (host.empty()) {
        message = "'" + text + "' has no address (0.0.0.0 or [::] for every local one)";
        return false;
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    // No family is asked for, so a name may give IPv4 or IPv6; the first address found is used.
    const int status = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    if (status != 0 || found == nullptr) {
        // EAI_SYSTEM leaves the real reason in errno; the other codes have their own text.
        message = "'" + host + "': " + (status == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(status));
        return false;
    }
    std::memcpy(&endpoint.address, found->ai_addr, found->ai_addrlen);
    endpoint.length = found->ai_addrlen;
    freeaddrinfo(found);
    return true;
}

std::string endpoint_text(const sockaddr* address) {
    char host[INET6_ADDRSTRLEN] = "?";
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
        return std::string(host) + ":" + std::to_string(ntohs(v4->sin_port));
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
        return "[" + std::string(host) + "]:" + std::to_string(ntohs(v6->sin6_port));
    }
    return "?";
}

UdpSocket::~UdpSocket() {
    if (fd_ >= 0) close(fd_);
}

bool UdpSocket::open_for(const Endpoint& destination, std::string& message) {
    fd_ = socket(destination.family(), SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) message = system_reason("cannot make a socket");
    return fd_ >= 0;
}

bool UdpSocket::bind_to(const Endpoint& local, std::string& message) {
    if (!open_for(local, message)) return false;
    // Without kernel timestamps (an emulator may lack them) the time the
    // datagram is read stands in.
    const int on = 1;
    // Both options are asked for before the bind, so that they hold from the first datagram on.
    // Their results are not checked, since receiving works without them.
    setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &kReceiveBufferBytes, sizeof kReceiveBufferBytes);
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&local.address), local.length) != 0) {
        message = system_reason("cannot listen on " + endpoint_text(local));
        return false;
    }
    return true;
}

// After a bind to port 0 this gives the port the system picked.
Endpoint UdpSocket::local() const {
    Endpoint e;
    e.length = sizeof e.address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&e.address), &e.length);
    return e;
}

// Tries again when a signal interrupts it; on false, errno holds the reason for the caller's
// message.
bool UdpSocket::send_to(const Endpoint& destination, const unsigned char* data, std::size_t size) {
    for (;;) {
        const ssize_t n = sendto(fd_, data, size, 0, reinterpret_cast<const sockaddr*>(&destination.address),
                                 destination.length);
        if (n >= 0) return true;
        if (errno != EINTR) return false;
    }
}

bool UdpSocket::receive(unsigned char* data, std::size_t capacity, Datagram& datagram) {
    iovec io{data, capacity};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message{};
    message.msg_name = &datagram.from.address;
    message.msg_namelen = sizeof datagram.from.address;
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // Never waits: an empty socket fails with EAGAIN. MSG_TRUNC makes n the datagram's real
    // length, which can exceed capacity, so callers must cap it before reading data.
    const ssize_t n = recvmsg(fd_, &message, MSG_DONTWAIT | MSG_TRUNC);
    if (n < 0) return false;
    // The two clocks are read together, since the stamp's age is measured on one and subtracted
    // from the other: a stamp 30 ms old gives now less 30 ms.
    const std::int64_t now_real = clock_us(CLOCK_REALTIME), now = monotonic_us();
    datagram.size = static_cast<std::size_t>(n);
    datagram.from.length = message.msg_namelen;
    datagram.arrival_us = now;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
        timespec stamp;
        // Copied out because the control data need not be aligned for a timespec.
        std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
        // How long ago it came, on the wall clock the kernel stamps with; a
        // stamp "from the future" (the wall clock stepped back) counts as now.
        const std::int64_t age = now_real - (std::int64_t{stamp.tv_sec} * 1000000 + stamp.tv_nsec / 1000);
        if (age > 0) datagram.arrival_us = now - age;
    }
    return true;
}

}  // namespace brenvo_tool
