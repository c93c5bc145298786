// Datagrams as the router writes them, built byte by byte for the codec's tests, benchmarks and
// fuzz corpus. The keyed digest is made with OpenSSL's MD5.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class RouterDatagram {
public:
    explicit RouterDatagram(uint8_t type, uint8_t sequence = 7) : m_bytes{type, 1, 1, sequence} {}

    // One attribute; values of 255 bytes and more take the extended length form.
    RouterDatagram& Add(int tag, const std::vector<unsigned char>& value);
    RouterDatagram& Add(int tag, const void* value, size_t length);
    // Bytes as they are, for malformed attributes.
    RouterDatagram& Raw(const std::vector<unsigned char>& bytes);
    // Attribute 8: MD5(MD5(everything so far) and the session key).
    RouterDatagram& Digest(const unsigned char sessionKey[8]);

    const std::vector<unsigned char>& Bytes() const { return m_bytes; }
    const unsigned char* Data() const { return m_bytes.data(); }
    int Length() const { return static_cast<int>(m_bytes.size()); }

private:
    std::vector<unsigned char> m_bytes;
};
