/*
 * Wraps one IPv4 UDP socket and converts between Endpoint and the system's sockaddr_in. Bind must
 * succeed before Local, SendTo or Receive is of use, since they work on the descriptor it stores
 * in m_fd; the destructor closes that descriptor. Failures come back as false, with a reason in
 * *error except from Receive.
 */
#include "udp_endpoint.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in ToSockaddr(const Endpoint& endpoint) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(endpoint.port);
    // The result is not looked at, so the address should have passed ParseEndpoint or come from
    // FromSockaddr; other text leaves the zeroed address, 0.0.0.0.
    inet_pton(AF_INET, endpoint.address.c_str(), &address.sin_addr);
    return address;
}

Endpoint FromSockaddr(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return {text, ntohs(address.sin_port)};
}

} // namespace

bool ParseEndpoint(const std::string& text, Endpoint* endpoint, std::string* error) {
    size_t colon = text.rfind(':');
    in_addr ignored{};
    std::string address = text.substr(0, colon);
    std::string port = colon == std::string::npos ? "" : text.substr(colon + 1);
    // The limit of five digits comes before stoul so that a long run of digits cannot make it
    // throw. "99999" gets through that test and is then refused as above 65535.
    bool portOk = !port.empty() && port.size() <= 5 &&
                  port.find_first_not_of("0123456789") == std::string::npos &&
                  std::stoul(port) <= 65535;
    if (!portOk || inet_pton(AF_INET, address.c_str(), &ignored) != 1) {
        *error = "\"" + text + "\" is not an IPv4 ADDRESS:PORT such as 127.0.0.1:5656";
        return false;
    }
    *endpoint = {address, static_cast<uint16_t>(std::stoul(port))};
    return true;
}

UdpEndpoint::~UdpEndpoint() {
    if (m_fd >= 0) {
        close(m_fd);
    }
}

// Call it once per object, as m_fd holds a single descriptor. After a failed bind the socket stays
// in m_fd until the destructor closes it.
bool UdpEndpoint::Bind(const Endpoint& local, std::string* error) {
    m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = ToSockaddr(local);
    if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        *error = "cannot bind UDP " + local.ToString() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Asks the system rather than remembering the request, because port 0 is replaced by a real port
// during bind.
Endpoint UdpEndpoint::Local() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
    return FromSockaddr(address);
}

bool UdpEndpoint::SendTo(const Endpoint& peer, const Bytes& datagram, std::string* error) {
    sockaddr_in address = ToSockaddr(peer);
    ssize_t sent = sendto(m_fd, datagram.data(), datagram.size(), 0,
                          reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (sent != static_cast<ssize_t>(datagram.size())) {
        *error = "cannot send to " + peer.ToString() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool UdpEndpoint::Receive(int timeoutMs, Bytes* datagram, Endpoint* sender) {
    pollfd watched{m_fd, POLLIN, 0};
    // Zero means the time ran out and a negative result means poll failed, for instance through a
    // signal.
    if (poll(&watched, 1, timeoutMs) <= 0) {
        return false;
    }
    // Larger than any UDP payload over IPv4, so a datagram is not cut short here.
    char buffer[65536];
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ssize_t received =
        recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&address), &length);
    // Zero is not an error: an empty datagram is valid and is handed on as empty bytes.
    if (received < 0) {
        return false;
    }
    datagram->assign(buffer, static_cast<size_t>(received));
    *sender = FromSockaddr(address);
    return true;
}
