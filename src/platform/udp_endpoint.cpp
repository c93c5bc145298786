#include "platform/udp_endpoint.h"

#include "platform/ipv4_address.h"
#include "platform/socket_errors.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

UdpEndpoint::UdpEndpoint(std::string localAddress) : m_strLocalAddress(std::move(localAddress)) {}

UdpEndpoint::~UdpEndpoint() {
    Close();
}

bool UdpEndpoint::Fail(int errnoValue) {
    m_nLastError = WinsockErrorFromErrno(errnoValue);
    return false;
}

bool UdpEndpoint::Create(unsigned port) {
    if (IsOpen() || port > 65535) {
        m_nLastError = WSAEINVAL;
        return false;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(port));
    uint32_t address = INADDR_ANY;
    if (!m_strLocalAddress.empty() && !ParseIpv4(m_strLocalAddress, &address)) {
        m_nLastError = WSAEADDRNOTAVAIL;
        return false;
    }
    local.sin_addr.s_addr = htonl(address);

    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return Fail(errno);
    }
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        int cause = errno;
        ::close(fd);
        return Fail(cause);
    }
    m_fd = fd;
    return true;
}

void UdpEndpoint::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

unsigned UdpEndpoint::LocalPort() const {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (m_fd < 0 || getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        return 0;
    }
    return ntohs(local.sin_port);
}

int UdpEndpoint::ReceiveFrom(unsigned char* buffer, int size, UdpAddress* sender) {
    if (m_fd < 0) {
        m_nLastError = WSAENOTSOCK;
        return -1;
    }
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ssize_t received = recvfrom(m_fd, buffer, static_cast<size_t>(size), 0,
                                reinterpret_cast<sockaddr*>(&from), &length);
    if (received < 0) {
        Fail(errno);
        return -1;
    }
    sender->address = ntohl(from.sin_addr.s_addr);
    sender->port = ntohs(from.sin_port);
    return static_cast<int>(received);
}

int UdpEndpoint::SendTo(const unsigned char* data, int length, const UdpAddress& to) {
    if (m_fd < 0) {
        m_nLastError = WSAENOTSOCK;
        return -1;
    }
    if (length < 0 || to.port > 65535) {
        m_nLastError = WSAEINVAL;
        return -1;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(to.port));
    peer.sin_addr.s_addr = htonl(to.address);
    ssize_t sent = sendto(m_fd, data, static_cast<size_t>(length), 0,
                          reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    if (sent < 0) {
        Fail(errno);
        return -1;
    }
    return static_cast<int>(sent);
}
