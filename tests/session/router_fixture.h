// The central site router of the engine tests: it builds the router's datagrams and opens the
// client's with OpenSSL, independently of the client's own codec and crypto. The engine tests
// hand its datagrams to the session directly; the desktop client's tests talk to the client
// through a LoopbackRouter, the same router on a real UDP socket.
#pragma once

#include "support/protocol_numbers.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<unsigned char>;

Bytes Xor(const Bytes& a, const Bytes& b);
Bytes Md5(const Bytes& data);
// DES in electronic code book mode over whole blocks; the data is zero-padded to 8 first.
Bytes DesEcb(const Bytes& key, Bytes data, bool encrypt);
// The text before the first zero byte.
std::string TextOf(const Bytes& bytes);

// A 512-bit RSA key pair of a router, public exponent 65537.
class RouterKey {
public:
    RouterKey();
    ~RouterKey();
    RouterKey(const RouterKey&) = delete;
    RouterKey& operator=(const RouterKey&) = delete;

    Bytes Modulus() const; // 64 bytes, big-endian
    std::string ModulusHex() const;
    // PKCS #1 v1.5 block type 1 with the private key: what only the router can make.
    Bytes Sign(const Bytes& data) const;
    // Opens a PKCS #1 v1.5 block type 2 made with the public key; nothing when it does not open.
    std::optional<Bytes> Open(const Bytes& sealed) const;

private:
    struct evp_pkey_st* m_key;
};

// One router datagram: header, then attributes in the order added.
class DatagramBuilder {
public:
    explicit DatagramBuilder(uint8_t type, uint8_t version = 1, uint8_t sequence = 0x33);
    DatagramBuilder& Add(uint8_t tag, const Bytes& value);
    DatagramBuilder& Text(uint8_t tag, const std::string& text);
    DatagramBuilder& Byte(uint8_t tag, int value);
    Bytes Build() const;
    // Appends the keyed digest: MD5 over (MD5 of everything before it, then the key).
    Bytes BuildDigested(const Bytes& sessionKey) const;

private:
    Bytes m_bytes;
};

// A datagram from the client, split into header and attributes.
struct ClientMessage {
    Bytes bytes;
    uint8_t type = 0;
    uint8_t version = 0;
    uint8_t headerByte2 = 0;
    uint8_t sequence = 0;
    std::vector<std::pair<uint8_t, Bytes>> attributes;

    const Bytes& Attribute(uint8_t tag) const; // fails the test when absent
    bool Has(uint8_t tag) const;
    std::vector<uint8_t> Tags() const;
};

// What the sealed credentials of an authentication request hold.
struct OpenedCredentials {
    std::string userName;
    Bytes sessionTag;
    Bytes sessionKey;
    Bytes encipheredPasscode;
    std::string passcode;
};

// Splits a datagram of the client into header and attributes; nothing (and a test failure for a
// damaged one) when it is not one.
std::optional<ClientMessage> ParseClientMessage(const Bytes& bytes);

// The router's end: its address and port, and its key.
class TestRouter {
public:
    // Port 0 gives the router a port number no other test router of this process has.
    explicit TestRouter(const std::string& address = "127.0.0.1", unsigned port = 0);
    virtual ~TestRouter();
    TestRouter(const TestRouter&) = delete;
    TestRouter& operator=(const TestRouter&) = delete;

    const std::string& Address() const { return m_address; }
    unsigned Port() const { return m_port; }
    RouterKey& Key() const { return *m_key; }

    // The router's datagrams.
    Bytes LoginRequest(const std::string& name = "R1", const std::string& serial = "SN-1",
                       const std::string& info = "Test router", uint8_t version = 1) const;
    // The answer to a challenge in one of its three forms; `sealKey` keys the sealed form.
    enum class Answer { Signed, Sealed, Clear };
    Bytes ChallengeAnswer(uint8_t type, const Bytes& challenge, const Bytes& tag, Answer form,
                          const Bytes& sealKey = Bytes(8, 0)) const;
    // The router's PIN, enciphered under the session key as attribute 3 carries it.
    static Bytes EncipheredPin(const std::string& pin, const Bytes& sessionKey);

    // The client's authentication request opened with the private key.
    OpenedCredentials OpenCredentials(const ClientMessage& request) const;

protected:
    std::string m_address;
    unsigned m_port = 0;

private:
    std::unique_ptr<RouterKey> m_key;
};

// The router on a UDP socket of its own on a loopback address.
class LoopbackRouter : public TestRouter {
public:
    explicit LoopbackRouter(const std::string& address = "127.0.0.1");
    ~LoopbackRouter() override;

    void SendTo(const std::string& clientAddress, unsigned clientPort, const Bytes& datagram);
    // The next datagram from the client, or nothing after the wait.
    std::optional<ClientMessage> Receive(int timeoutMs);

private:
    int m_fd = -1;
};
