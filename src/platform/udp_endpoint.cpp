/*
 * Opens, uses and closes one IPv4 datagram socket, converting between the host byte order of its
 * callers and the network order of sockaddr_in. Create first looks for a matching descriptor among
 * those given to HandOver and makes a new socket only when there is none. From then on sending,
 * receiving and the port query work on m_fd, where -1 means closed. A failed create, send or
 * receive leaves a Winsock code in m_nLastError, which a later success does not reset.
 */
#include "platform/udp_endpoint.h"

#include "platform/ipv4_address.h"
#include "platform/socket_errors.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

UdpEndpoint::UdpEndpoint(std::string localAddress) : m_strLocalAddress(std::move(localAddress)) {}

UdpEndpoint::~UdpEndpoint() {
    Close();
    // These were never taken by a Create. One that was taken has left the list and is closed as
    // m_fd.
    for (int fd : m_handedOver) {
        ::close(fd);
    }
}

// Returns false whatever the error, so that Create can end with it in one statement.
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
    // `address` itself stays in host order for the comparison below. With no local address it is
    // INADDR_ANY, which matches only a socket bound to the wildcard address.
    local.sin_addr.s_addr = htonl(address);
    // Comes before the bind: a handed-over socket already holds the port, and binding a second one
    // to it would normally fail.
    if (TakeHandedOver(port, address)) {
        return true;
    }

    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return Fail(errno);
    }
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        // Saved first, because close may overwrite errno.
        int cause = errno;
        ::close(fd);
        return Fail(cause);
    }
    m_fd = fd;
    return true;
}

void UdpEndpoint::HandOver(int fd) {
    // No child of ours inherits it, taken or not.
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    m_handedOver.push_back(fd);
}

bool UdpEndpoint::TakeHandedOver(unsigned port, uint32_t address) {
    for (auto it = m_handedOver.begin(); it != m_handedOver.end(); ++it) {
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        int type = 0;
        socklen_t typeLength = sizeof type;
        // Port 0 asks for any free port, so no particular socket can match it. A descriptor that
        // fails a test, such as a TCP socket on the same port, stays in the list for a later
        // Create or the destructor.
        if (port == 0 || getsockname(*it, reinterpret_cast<sockaddr*>(&bound), &length) != 0 ||
            bound.sin_family != AF_INET || ntohs(bound.sin_port) != port ||
            ntohl(bound.sin_addr.s_addr) != address ||
            getsockopt(*it, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_DGRAM) {
            continue;
        }
        const int fd = *it;
        // Invalidates `it`, hence the copy of the descriptor before and the return without another
        // loop step.
        m_handedOver.erase(it);
        // As a socket of our own is.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        m_fd = fd;
        return true;
    }
    return false;
}

void UdpEndpoint::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        // Keeps a second Close from closing a number that the system may have given to something
        // else by then.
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
    // An empty datagram is a success with length 0. With nothing waiting the call returns at once
    // with -1, and `sender` is left untouched.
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
    // The casts below would hide both errors: port 65536 would become 0, and a negative length a
    // huge size.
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

std::vector<int> ListenSocketsHandedOver() {
    // Descriptor 3 is the first, as sd_listen_fds(3) has it.
    constexpr int FIRST = 3;
    const char* pid = getenv("LISTEN_PID");
    const char* count = getenv("LISTEN_FDS");
    std::vector<int> sockets;
    // The variables may have been inherited from a parent they were meant for, so the process id
    // must match, digit for digit.
    if (pid != nullptr && count != nullptr && std::to_string(getpid()) == pid) {
        const int n = atoi(count);
        // LISTEN_FDS of 2 gives descriptors 3 and 4. Text that is no number counts as 0, and a
        // count of 64 or more yields no sockets.
        for (int fd = FIRST; n > 0 && n < 64 && fd < FIRST + n; ++fd) {
            sockets.push_back(fd);
        }
    }
    // Only now, since `pid` and `count` point into the environment.
    unsetenv("LISTEN_PID");
    unsetenv("LISTEN_FDS");
    unsetenv("LISTEN_FDNAMES");
    return sockets;
}
