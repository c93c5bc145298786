// The datagrams of the login protocol as the router sees them: a 4-byte header (type, protocol
// version, a second byte, sequence number) and attributes in tag-length-value form.
#pragma once

#include "sim_crypto.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum ClientMessageType : uint8_t {
    KOV_LOGIN_INIT = 0,
    KOV_LOGIN_RESP = 1,
    KOV_AUTH_REQ = 2,
    KOV_NEWPIN_REQ = 3,
    KOV_NEXTCODE_REQ = 4,
    KOV_SESSION_PROOF = 5,
    KOV_POLL_ACK = 6,
    KOV_DISCONNECT_REQ = 7,
};

enum RouterMessageType : uint8_t {
    KOV_LOGIN_REQ = 0x40,
    KOV_CHECK_REQ = 0x41,
    KOV_AUTH_CON = 0x42,
    KOV_NEWPIN_CON = 0x43,
    KOV_NEXTCODE_CON = 0x44,
    KOV_SESSION_CHECK = 0x45,
    KOV_POLL_REQ = 0x46,
    KOV_DISCONNECT_CON = 0x47,
    KOV_ERROR_IND = 0x48,
};

enum AttributeTag : uint8_t {
    ATTR_USER_NAME = 0,
    ATTR_PASSCODE = 1,
    ATTR_CODE = 2,
    ATTR_PIN = 3,
    ATTR_CHALLENGE = 4,
    ATTR_SESSION_TAG = 5,
    ATTR_SESSION_KEY = 6,
    ATTR_ROUTER_KEY = 7,
    ATTR_DIGEST = 8,
    ATTR_ROUTER_NAME = 9,
    ATTR_SERIAL = 10,
    ATTR_ROUTER_INFO = 11,
    ATTR_PIN_MIN_LENGTH = 12,
    ATTR_PIN_MAX_LENGTH = 13,
    ATTR_PIN_ALPHANUMERIC = 14,
    ATTR_SEALED_CHALLENGE = 15,
    ATTR_SIGNED_CHALLENGE = 16,
    ATTR_SEALED_CREDENTIALS = 32,
};

// The client reads at most this many bytes of a datagram.
constexpr size_t MAX_DATAGRAM = 1024;

struct Attribute {
    uint8_t tag;
    Bytes value;
};

struct Datagram {
    uint8_t type = 0;
    uint8_t version = 0;
    uint8_t headerByte2 = 0;
    uint8_t sequence = 0;
    std::vector<Attribute> attributes;

    // The first attribute with the tag, or nullptr.
    const Bytes* Find(uint8_t tag) const;
};

// Values of 255 bytes and more take the extended form: 0xFF, then two length bytes, high first.
void AppendAttribute(Bytes& out, uint8_t tag, const Bytes& value);

// Reads attributes from pos to the end of bytes into *attributes.
bool ParseAttributes(const Bytes& bytes, size_t pos, std::vector<Attribute>* attributes,
                     std::string* problem);

// Splits a datagram from the client. The client's own decoder stops quietly at a truncated
// attribute; here it is reported, because a client that sends one is at fault.
std::optional<Datagram> ParseClientDatagram(const Bytes& bytes, std::string* problem);

// "KOV_AUTH_REQ", or "type 0x..." for a number outside both ranges.
std::string MessageName(uint8_t type);
