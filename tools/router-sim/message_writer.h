// Writes the router's messages: header with the router's own sequence counter, attributes, and
// the keyed digest last.
#pragma once

#include "wire_format.h"

#include <vector>

enum class DigestMode { ON, OFF, WRONG };

class MessageWriter {
public:
    // digestKey is the session key the client holds when it receives the message: the client
    // checks the digest with its key, right or wrong. Empty when the message would not fit the
    // client's 1024-byte buffer.
    Bytes Write(uint8_t type, uint8_t version, const std::vector<Attribute>& attributes,
                DigestMode digest, const Bytes& digestKey);

private:
    uint8_t m_nSequence = 1;
};
