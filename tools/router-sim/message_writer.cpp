/*
 * Assembles a datagram in wire order; the digest covers the bytes written before it, so anything
 * appended later would go unprotected.
 */
#include "message_writer.h"

Bytes MessageWriter::Write(uint8_t type, uint8_t version, const std::vector<Attribute>& attributes,
                           DigestMode digest, const Bytes& digestKey) {
    Bytes datagram;
    datagram.push_back(static_cast<char>(type));
    datagram.push_back(static_cast<char>(version));
    datagram.push_back(1);
    // Wraps from 255 to 0, and counts a message even when it turns out too long to send.
    datagram.push_back(static_cast<char>(m_nSequence++));
    for (const Attribute& attribute : attributes) {
        AppendAttribute(datagram, attribute.tag, attribute.value);
    }
    if (digest != DigestMode::OFF) {
        Bytes value = KeyedDigest(datagram, digestKey);
        if (digest == DigestMode::WRONG) {
            // One flipped bit keeps the digest's length, so only its comparison can fail.
            value[0] = static_cast<char>(value[0] ^ 0x01);
        }
        AppendAttribute(datagram, ATTR_DIGEST, value);
    }
    return datagram.size() > MAX_DATAGRAM ? Bytes() : datagram;
}
