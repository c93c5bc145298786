/*
 * Plays the router's half of the login exchange: it turns headers and tag-length-value attributes
 * into datagrams, splits the client's datagrams back into the same parts, and does the RSA, DES
 * and MD5 work through OpenSSL. TestRouter's messages go out through DatagramBuilder; what comes
 * back goes through ParseClientMessage into a ClientMessage, whose credentials OpenCredentials
 * unseals with the private key. LoopbackRouter puts a UDP socket under the same steps. Broken
 * attributes become test failures where they are found, while a key or socket that cannot be set
 * up throws.
 */
#include "router_fixture.h"

#include "support/openssl_des.h"
#include "support/openssl_md5.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Port 0 passed on to bind leaves the choice of port to the kernel, which is how LoopbackRouter
// uses it.
sockaddr_in Loopback(const std::string& address, unsigned port) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &where.sin_addr);
    return where;
}

} // namespace

// Walks the attributes from offset 4, each a tag byte, a length byte and the value. In 07 01 01 02
// 04 02 AA BB the header takes four bytes, tag 4 has two bytes of value, and the walk ends at 8,
// the size of the datagram. Fewer than four bytes give nothing without a test failure.
std::optional<ClientMessage> ParseClientMessage(const Bytes& bytes) {
    if (bytes.size() < 4) {
        return std::nullopt;
    }
    ClientMessage message;
    message.bytes = bytes;
    message.type = bytes[0];
    message.version = bytes[1];
    message.headerByte2 = bytes[2];
    message.sequence = bytes[3];
    size_t at = 4;
    // A tag and its length need two bytes; a length of zero is valid and stores an empty value.
    while (at + 2 <= bytes.size()) {
        uint8_t tag = bytes[at];
        size_t length = bytes[at + 1];
        at += 2;
        if (at + length > bytes.size()) {
            ADD_FAILURE() << "the client sent a truncated attribute " << int(tag);
            return std::nullopt;
        }
        message.attributes.emplace_back(
            tag, Bytes(bytes.begin() + long(at), bytes.begin() + long(at + length)));
        at += length;
    }
    // A single byte left over cannot hold a tag and a length, so the loop ends one short of the
    // size. The test fails, but the caller still gets the attributes read so far.
    if (at != bytes.size()) {
        ADD_FAILURE() << "the client sent a stray byte after its attributes";
    }
    return message;
}

// The result is as long as the first operand. A shorter second one makes at() throw, and the tail
// of a longer one is ignored.
Bytes Xor(const Bytes& a, const Bytes& b) {
    Bytes out(a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        out[i] = a[i] ^ b.at(i);
    }
    return out;
}

Bytes Md5(const Bytes& data) {
    Bytes digest(16);
    OpenSslMd5(data.data(), data.size(), digest.data());
    return digest;
}

// The data is a copy, so padding and enciphering in place leave the caller's bytes alone. Ten
// bytes grow to 16, eight stay eight and none stay none. No key length is passed on, so the key
// must hold the eight bytes of a DES key.
Bytes DesEcb(const Bytes& key, Bytes data, bool encrypt) {
    data.resize((data.size() + 7) / 8 * 8, 0);
    OpenSslDesEcb(key.data(), data.data(), data.size(), encrypt);
    return data;
}

// Strips the zero padding that DesEcb leaves after deciphering. Without a zero byte, find gives
// npos and the whole text is returned.
std::string TextOf(const Bytes& bytes) {
    std::string text(bytes.begin(), bytes.end());
    return text.substr(0, text.find('\0'));
}

RouterKey::RouterKey() : m_key(EVP_RSA_gen(512)) {
    if (!m_key) {
        throw std::runtime_error("no 512-bit RSA key from OpenSSL");
    }
}

// The object is the sole owner of the key, hence the deleted copying: two owners would free it
// twice.
RouterKey::~RouterKey() {
    EVP_PKEY_free(m_key);
}

// Because n starts as null, OpenSSL allocates the number and it has to be freed here.
Bytes RouterKey::Modulus() const {
    BIGNUM* n = nullptr;
    EVP_PKEY_get_bn_param(m_key, OSSL_PKEY_PARAM_RSA_N, &n);
    Bytes modulus(64);
    BN_bn2binpad(n, modulus.data(), 64);
    BN_free(n);
    return modulus;
}

// The high half of a byte comes first, so 0xA7 becomes "a7" and the modulus 128 lower-case digits.
std::string RouterKey::ModulusHex() const {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : Modulus()) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// No digest is set on the context, so the data itself is padded and signed, not a hash of it. The
// padding takes at least 11 of the 64 bytes, which limits the data to 53.
Bytes RouterKey::Sign(const Bytes& data) const {
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(m_key, nullptr);
    Bytes block(64);
    size_t length = block.size();
    bool ok = EVP_PKEY_sign_init(context) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) == 1 &&
              EVP_PKEY_sign(context, block.data(), &length, data.data(), data.size()) == 1;
    EVP_PKEY_CTX_free(context);
    if (!ok) {
        throw std::runtime_error("RSA signing failed");
    }
    block.resize(length);
    return block;
}

// The length goes in as the room in the buffer and comes back as the size of the content, to which
// the block is then cut. A failure is returned, not thrown, so that OpenCredentials can report it
// as the client's.
std::optional<Bytes> RouterKey::Open(const Bytes& sealed) const {
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(m_key, nullptr);
    Bytes plain(64);
    size_t length = plain.size();
    bool ok = EVP_PKEY_decrypt_init(context) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) == 1 &&
              EVP_PKEY_decrypt(context, plain.data(), &length, sealed.data(), sealed.size()) == 1;
    EVP_PKEY_CTX_free(context);
    if (!ok) {
        return std::nullopt;
    }
    plain.resize(length);
    return plain;
}

DatagramBuilder::DatagramBuilder(uint8_t type, uint8_t version, uint8_t sequence)
    : m_bytes{type, version, 1, sequence} {}

// Lengths up to 254 take one byte. From 255 on, 0xFF announces a two-byte length, high byte first:
// 300 bytes give FF 01 2C. A value of exactly 255 bytes needs the long form too, because its
// length would read as the marker.
DatagramBuilder& DatagramBuilder::Add(uint8_t tag, const Bytes& value) {
    m_bytes.push_back(tag);
    if (value.size() < 255) {
        m_bytes.push_back(static_cast<unsigned char>(value.size()));
    } else {
        m_bytes.push_back(0xFF);
        m_bytes.push_back(static_cast<unsigned char>(value.size() >> 8));
        m_bytes.push_back(static_cast<unsigned char>(value.size()));
    }
    m_bytes.insert(m_bytes.end(), value.begin(), value.end());
    return *this;
}

DatagramBuilder& DatagramBuilder::Text(uint8_t tag, const std::string& text) {
    return Add(tag, Bytes(text.begin(), text.end()));
}

// Keeps the low eight bits, so -2 goes out as FE.
DatagramBuilder& DatagramBuilder::Byte(uint8_t tag, int value) {
    return Add(tag, Bytes{static_cast<unsigned char>(value)});
}

Bytes DatagramBuilder::Build() const {
    return m_bytes;
}

// The digest covers the header and the attributes added so far, so it must be appended last. With
// an eight-byte session key the outer MD5 runs over 24 bytes, 16 of inner digest and 8 of key. The
// builder itself stays unchanged.
Bytes DatagramBuilder::BuildDigested(const Bytes& sessionKey) const {
    Bytes keyed = Md5(m_bytes);
    keyed.insert(keyed.end(), sessionKey.begin(), sessionKey.end());
    Bytes datagram = m_bytes;
    Bytes digest = Md5(keyed);
    datagram.push_back(TAG_DIGEST);
    datagram.push_back(16);
    datagram.insert(datagram.end(), digest.begin(), digest.end());
    return datagram;
}

const Bytes& ClientMessage::Attribute(uint8_t tag) const {
    for (const auto& [t, value] : attributes) {
        if (t == tag) {
            return value;
        }
    }
    ADD_FAILURE() << "attribute " << int(tag) << " missing from message type " << int(type);
    static const Bytes none;
    return none;
}

bool ClientMessage::Has(uint8_t tag) const {
    for (const auto& attribute : attributes) {
        if (attribute.first == tag) {
            return true;
        }
    }
    return false;
}

// Keeps order and repeats, which lets OpenCredentials check the exact layout with one comparison.
std::vector<uint8_t> ClientMessage::Tags() const {
    std::vector<uint8_t> tags;
    for (const auto& attribute : attributes) {
        tags.push_back(attribute.first);
    }
    return tags;
}

TestRouter::TestRouter(const std::string& address, unsigned port)
    : m_address(address), m_port(port), m_key(std::make_unique<RouterKey>()) {
    // The counter is raised before use, so the first router without a port gets 40001. Nothing is
    // bound here; the number only tells routers apart.
    static unsigned s_nextPort = 40000;
    if (m_port == 0) {
        m_port = ++s_nextPort;
    }
}

TestRouter::~TestRouter() = default;

LoopbackRouter::LoopbackRouter(const std::string& address) : TestRouter(address) {
    m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local = Loopback(address, 0);
    if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        throw std::runtime_error("the test router cannot bind " + address);
    }
    // The kernel picked the port at bind, and getsockname tells which. It replaces the number that
    // the base class had handed out.
    socklen_t length = sizeof local;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length);
    m_port = ntohs(local.sin_port);
}

LoopbackRouter::~LoopbackRouter() {
    close(m_fd);
}

void LoopbackRouter::SendTo(const std::string& clientAddress, unsigned clientPort,
                            const Bytes& datagram) {
    sockaddr_in client = Loopback(clientAddress, clientPort);
    ssize_t sent = sendto(m_fd, datagram.data(), datagram.size(), 0,
                          reinterpret_cast<sockaddr*>(&client), sizeof client);
    ASSERT_EQ(sent, static_cast<ssize_t>(datagram.size()));
}

std::optional<ClientMessage> LoopbackRouter::Receive(int timeoutMs) {
    pollfd watched{m_fd, POLLIN, 0};
    // A timeout gives 0 and an error -1; both count as nothing received.
    if (poll(&watched, 1, timeoutMs) != 1) {
        return std::nullopt;
    }
    Bytes buffer(2048);
    ssize_t received = recv(m_fd, buffer.data(), buffer.size(), 0);
    if (received < 0) {
        return std::nullopt;
    }
    buffer.resize(static_cast<size_t>(received));
    return ParseClientMessage(buffer);
}

Bytes TestRouter::LoginRequest(const std::string& name, const std::string& serial,
                               const std::string& info, uint8_t version) const {
    return DatagramBuilder(LOGIN_REQ, version)
        .Add(TAG_ROUTER_KEY, m_key->Modulus())
        .Text(TAG_ROUTER_NAME, name)
        .Text(TAG_SERIAL, serial)
        .Text(TAG_ROUTER_INFO, info)
        .Build();
}

Bytes TestRouter::ChallengeAnswer(uint8_t type, const Bytes& challenge, const Bytes& tag,
                                  Answer form, const Bytes& sealKey) const {
    // The receiver can undo this from the answer alone, since the tag follows: challenge byte 12
    // and tag byte 71 (hex) give 63, and 63 with 71 gives 12 again. The tag must be at least as
    // long as the challenge, or Xor throws.
    Bytes answer = Xor(challenge, tag);
    answer.insert(answer.end(), tag.begin(), tag.end());
    switch (form) {
    case Answer::Signed:
        return DatagramBuilder(type).Add(TAG_SIGNED_CHALLENGE, m_key->Sign(answer)).Build();
    case Answer::Sealed:
        return DatagramBuilder(type)
            .Add(TAG_SEALED_CHALLENGE, DesEcb(sealKey, answer, true))
            .Build();
    case Answer::Clear:
        return DatagramBuilder(type)
            .Add(TAG_CHALLENGE, Xor(challenge, tag))
            .Add(TAG_SESSION_TAG, tag)
            .Build();
    }
    return {};
}

// The zero padding of DesEcb makes a four-digit PIN one block of eight bytes.
Bytes TestRouter::EncipheredPin(const std::string& pin, const Bytes& sessionKey) {
    return DesEcb(sessionKey, Bytes(pin.begin(), pin.end()), true);
}

// Two layers are opened: RSA yields the tag, the session key and the enciphered passcode, then DES
// under that session key yields the passcode. When a check fails, the result holds the user name
// alone.
OpenedCredentials TestRouter::OpenCredentials(const ClientMessage& request) const {
    OpenedCredentials opened;
    opened.userName = TextOf(request.Attribute(TAG_USER_NAME));
    std::optional<Bytes> plain = m_key->Open(request.Attribute(TAG_SEALED_CREDENTIALS));
    if (!plain) {
        ADD_FAILURE() << "the sealed credentials do not open with the router's key";
        return opened;
    }
    // The unsealed bytes are attributes without a header, so four zero bytes fill the place that
    // the parser skips.
    Bytes headed{0, 0, 0, 0};
    headed.insert(headed.end(), plain->begin(), plain->end());
    std::optional<ClientMessage> inner = ParseClientMessage(headed);
    // A missing, extra or reordered attribute fails here, so the three lookups below cannot miss.
    if (!inner ||
        inner->Tags() != std::vector<uint8_t>{TAG_SESSION_TAG, TAG_SESSION_KEY, TAG_PASSCODE}) {
        ADD_FAILURE() << "the sealed credentials are not session tag, session key, passcode";
        return opened;
    }
    opened.sessionTag = inner->Attribute(TAG_SESSION_TAG);
    opened.sessionKey = inner->Attribute(TAG_SESSION_KEY);
    opened.encipheredPasscode = inner->Attribute(TAG_PASSCODE);
    opened.passcode = TextOf(DesEcb(opened.sessionKey, opened.encipheredPasscode, false));
    return opened;
}
