// The router's UDP socket (IPv4, as the client's).
#pragma once

#include "sim_crypto.h"

#include <cstdint>
#include <string>

struct Endpoint {
    std::string address; // dotted decimal
    uint16_t port = 0;

    std::string ToString() const { return address + ":" + std::to_string(port); }
    bool operator==(const Endpoint&) const = default;
};

// "ADDRESS:PORT" with a dotted-decimal IPv4 address and a port of 0 to 65535.
bool ParseEndpoint(const std::string& text, Endpoint* endpoint, std::string* error);

class UdpEndpoint {
public:
    UdpEndpoint() = default;
    UdpEndpoint(const UdpEndpoint&) = delete;
    UdpEndpoint& operator=(const UdpEndpoint&) = delete;
    ~UdpEndpoint();

    bool Bind(const Endpoint& local, std::string* error);
    // The address and port bound, the port chosen by the system when 0 was asked for.
    Endpoint Local() const;
    int Descriptor() const { return m_fd; }

    bool SendTo(const Endpoint& peer, const Bytes& datagram, std::string* error);

    // Waits at most timeoutMs milliseconds (-1: without limit) for one datagram. False when none
    // came, or when a signal interrupted the wait.
    bool Receive(int timeoutMs, Bytes* datagram, Endpoint* sender);

private:
    int m_fd = -1;
};
