/*
 * Converts between raw datagram bytes and typed attributes. ParseClientDatagram reads the fixed
 * header, checks the message type and lets ParseAttributes split the rest; AppendAttribute writes
 * the same tag-length-value form for the other direction. A parse failure is described in
 * *problem, for which MessageName turns type numbers into readable names.
 */
#include "wire_format.h"

#include <cstdio>

const Bytes* Datagram::Find(uint8_t tag) const {
    for (const Attribute& attribute : attributes) {
        if (attribute.tag == tag) {
            return &attribute.value;
        }
    }
    return nullptr;
}

void AppendAttribute(Bytes& out, uint8_t tag, const Bytes& value) {
    out.push_back(static_cast<char>(tag));
    // 0xFF is the mark of the extended form, so 254 is the longest value with a one-byte length. A
    // value of 300 bytes gets the length bytes FF 01 2C. Two bytes hold at most 65535, so callers
    // must stay within that.
    if (value.size() < 0xFF) {
        out.push_back(static_cast<char>(value.size()));
    } else {
        out.push_back(static_cast<char>(0xFF));
        out.push_back(static_cast<char>(value.size() >> 8));
        out.push_back(static_cast<char>(value.size() & 0xFF));
    }
    out += value;
}

bool ParseAttributes(const Bytes& bytes, size_t pos, std::vector<Attribute>* attributes,
                     std::string* problem) {
    // char may be signed; without the cast a byte such as 0xFF could become a negative number and
    // spoil the lengths.
    auto byteAt = [&bytes](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    while (pos < bytes.size()) {
        // pos does not pass bytes.size() in this loop, so the subtraction cannot wrap around. The
        // later checks compare what is left in the same way, before anything is read.
        if (bytes.size() - pos < 2) {
            *problem = "attribute head cut off at byte " + std::to_string(pos);
            return false;
        }
        uint8_t tag = byteAt(pos);
        size_t length = byteAt(pos + 1);
        pos += 2;
        if (length == 0xFF) {
            if (bytes.size() - pos < 2) {
                *problem = "extended length of attribute " + std::to_string(tag) + " cut off";
                return false;
            }
            length = static_cast<size_t>(byteAt(pos)) << 8 | byteAt(pos + 1);
            pos += 2;
        }
        if (bytes.size() - pos < length) {
            *problem = "attribute " + std::to_string(tag) + " runs past the end";
            return false;
        }
        // A length of 0 gives an attribute with an empty value. Attributes read before a failure
        // remain in the vector.
        attributes->push_back({tag, bytes.substr(pos, length)});
        pos += length;
    }
    return true;
}

std::optional<Datagram> ParseClientDatagram(const Bytes& bytes, std::string* problem) {
    if (bytes.size() < 4) {
        *problem = "shorter than its 4-byte header";
        return std::nullopt;
    }
    Datagram datagram;
    datagram.type = static_cast<uint8_t>(bytes[0]);
    datagram.version = static_cast<uint8_t>(bytes[1]);
    datagram.headerByte2 = static_cast<uint8_t>(bytes[2]);
    datagram.sequence = static_cast<uint8_t>(bytes[3]);
    // Client types run from 0 to KOV_DISCONNECT_REQ, so one comparison refuses router messages and
    // unknown numbers alike.
    if (datagram.type > KOV_DISCONNECT_REQ) {
        *problem = MessageName(datagram.type) + " is not a message a client sends";
        return std::nullopt;
    }
    if (!ParseAttributes(bytes, 4, &datagram.attributes, problem)) {
        return std::nullopt;
    }
    return datagram;
}

// Both tables are indexed by type, so their order must follow the enums, without gaps: 0x42 less
// KOV_LOGIN_REQ is 2, which gives "KOV_AUTH_CON".
std::string MessageName(uint8_t type) {
    static const char* const clientNames[] = {
        "KOV_LOGIN_INIT",   "KOV_LOGIN_RESP",    "KOV_AUTH_REQ", "KOV_NEWPIN_REQ",
        "KOV_NEXTCODE_REQ", "KOV_SESSION_PROOF", "KOV_POLL_ACK", "KOV_DISCONNECT_REQ"};
    static const char* const routerNames[] = {
        "KOV_LOGIN_REQ",  "KOV_CHECK_REQ",      "KOV_AUTH_CON",
        "KOV_NEWPIN_CON", "KOV_NEXTCODE_CON",   "KOV_SESSION_CHECK",
        "KOV_POLL_REQ",   "KOV_DISCONNECT_CON", "KOV_ERROR_IND"};
    if (type <= KOV_DISCONNECT_REQ) {
        return clientNames[type];
    }
    if (type >= KOV_LOGIN_REQ && type <= KOV_ERROR_IND) {
        return routerNames[type - KOV_LOGIN_REQ];
    }
    char text[16];
    std::snprintf(text, sizeof text, "type 0x%02x", type);
    return text;
}
