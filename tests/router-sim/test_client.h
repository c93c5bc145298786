// Plays the client on loopback UDP with hand-built datagrams, and reads the router's datagrams
// with a parser of its own.
#pragma once

#include "openssl_oracle.h"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

struct RouterMessage {
    uint8_t type = 0;
    uint8_t version = 0;
    std::map<uint8_t, Bytes> attributes;
    Bytes raw;
    size_t digestAt = 0; // offset of the digest attribute's tag; 0 when there is none

    bool Has(uint8_t tag) const { return attributes.count(tag) != 0; }
    Bytes At(uint8_t tag) const { return Has(tag) ? attributes.at(tag) : Bytes(); }
    // MD5(MD5(the bytes before the digest attribute) || key) equals the digest attribute.
    bool DigestHolds(const Bytes& key8) const;
};

using Attributes = std::vector<std::pair<uint8_t, Bytes>>;

class TestClient {
public:
    TestClient(); // bound to 127.0.0.1, any port
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    uint16_t Port() const;
    void SetRouterPort(uint16_t port) { m_routerPort = port; }

    // The next datagram, parsed; its sender is the router that Send addresses from then on.
    std::optional<RouterMessage> Receive(int timeoutMs = 5000);
    void Send(uint8_t type, const Attributes& attributes);

private:
    int m_fd = -1;
    uint16_t m_routerPort = 0;
    uint8_t m_sequence = 1;
};
