/*
 * Sends and receives single UDP datagrams on a loopback socket and splits what arrives into
 * attributes. Receive notes the sender's port, and Send addresses that port, so a test must
 * receive something or call SetRouterPort before it sends. A time-out, a socket error and a
 * malformed datagram all come back as an empty optional.
 */
#include "test_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

std::optional<RouterMessage> Parse(const Bytes& raw) {
    if (raw.size() < 4) {
        return std::nullopt;
    }
    RouterMessage message;
    message.raw = raw;
    message.type = static_cast<uint8_t>(raw[0]);
    message.version = static_cast<uint8_t>(raw[1]);
    size_t pos = 4;
    while (pos + 2 <= raw.size()) {
        size_t start = pos;
        uint8_t tag = static_cast<uint8_t>(raw[pos]);
        size_t length = static_cast<uint8_t>(raw[pos + 1]);
        pos += 2;
        // A length byte of 0xFF announces a two-byte big-endian length: FF 01 2C means 300 bytes.
        if (length == 0xFF) {
            if (pos + 2 > raw.size()) {
                return std::nullopt;
            }
            length = static_cast<size_t>(static_cast<uint8_t>(raw[pos])) << 8 |
                     static_cast<uint8_t>(raw[pos + 1]);
            pos += 2;
        }
        if (pos + length > raw.size()) {
            return std::nullopt;
        }
        // A repeated tag overwrites the earlier value.
        message.attributes[tag] = raw.substr(pos, length);
        if (tag == 8) {
            // Points at the tag byte, where the digested bytes end. Attributes start at offset 4,
            // so 0 can stand for no digest.
            message.digestAt = start;
        }
        pos += length;
    }
    // A single byte left over, too short for a tag and a length, makes the whole datagram invalid.
    return pos == raw.size() ? std::optional(message) : std::nullopt;
}

} // namespace

bool RouterMessage::DigestHolds(const Bytes& key8) const {
    return digestAt != 0 && At(8) == Md5Of(Md5Of(raw.substr(0, digestAt)) + key8);
}

TestClient::TestClient() {
    m_fd = socket(AF_INET, SOCK_DGRAM, 0);
    // Port 0 asks the system for a free port, which Port() reads back from the socket.
    sockaddr_in address = Loopback(0);
    bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

TestClient::~TestClient() {
    close(m_fd);
}

uint16_t TestClient::Port() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

std::optional<RouterMessage> TestClient::Receive(int timeoutMs) {
    pollfd watched{m_fd, POLLIN, 0};
    if (poll(&watched, 1, timeoutMs) != 1) {
        return std::nullopt;
    }
    char buffer[2048];
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    ssize_t received =
        recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &length);
    if (received < 0) {
        return std::nullopt;
    }
    m_routerPort = ntohs(sender.sin_port);
    return Parse(Bytes(buffer, static_cast<size_t>(received)));
}

void TestClient::Send(uint8_t type, const Attributes& attributes) {
    // The sequence number is one byte and wraps from 255 to 0.
    Bytes datagram = {static_cast<char>(type), 1, 1, static_cast<char>(m_sequence++)};
    for (const auto& [tag, value] : attributes) {
        datagram.push_back(static_cast<char>(tag));
        // Values must stay below 255 bytes, since the long length form is not written here.
        datagram.push_back(static_cast<char>(value.size()));
        datagram += value;
    }
    sockaddr_in address = Loopback(m_routerPort);
    sendto(m_fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&address),
           sizeof address);
}
