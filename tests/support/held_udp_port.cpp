/*
 * Binds a UDP socket to a port that the system picks and keeps it open, and places such sockets at
 * fixed descriptors in a child process before its exec.
 */
#include "support/held_udp_port.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <sys/socket.h>

HeldUdpPort::HeldUdpPort() : m_socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    // Port and address stay zero: the system chooses a port, on every address, and getsockname
    // then tells which.
    address.sin_family = AF_INET;
    socklen_t length = sizeof address;
    if (!m_socket.Valid() ||
        ::bind(m_socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(m_socket.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("no UDP port to hold");
    }
    m_port = ntohs(address.sin_port);
}

void HandOverInChild(const std::vector<int>& sockets) {
    if (sockets.empty()) {
        return;
    }
    // Moved above every descriptor in the way first: the copies to 3, 4, ... must not
    // overwrite a socket still to be copied.
    std::vector<int> moved;
    for (int fd : sockets) {
        // For two sockets the copies start at 5, clear of 3 and 4. They close on exec; the dup2
        // copies stay open.
        moved.push_back(::fcntl(fd, F_DUPFD_CLOEXEC, 3 + static_cast<int>(sockets.size())));
    }
    for (size_t i = 0; i < moved.size(); ++i) {
        ::dup2(moved[i], 3 + static_cast<int>(i));
    }
    ::setenv("LISTEN_FDS", std::to_string(sockets.size()).c_str(), 1);
    ::setenv("LISTEN_PID", std::to_string(::getpid()).c_str(), 1);
}
