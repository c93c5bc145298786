/*
 * Appends attributes as tag, length and value behind the header, and can close the datagram with a
 * keyed digest over all the bytes before it.
 */
#include "support/router_datagram.h"

#include "support/openssl_md5.h"

RouterDatagram& RouterDatagram::Add(int tag, const void* value, size_t length) {
    m_bytes.push_back(static_cast<unsigned char>(tag));
    // 254 still fits in one byte. 255 is the mark of the long form, so a length of 300 is written
    // as ff 01 2c.
    if (length < 255) {
        m_bytes.push_back(static_cast<unsigned char>(length));
    } else {
        m_bytes.push_back(0xff);
        m_bytes.push_back(static_cast<unsigned char>(length >> 8));
        m_bytes.push_back(static_cast<unsigned char>(length));
    }
    const auto* bytes = static_cast<const unsigned char*>(value);
    m_bytes.insert(m_bytes.end(), bytes, bytes + length);
    return *this;
}

RouterDatagram& RouterDatagram::Add(int tag, const std::vector<unsigned char>& value) {
    return Add(tag, value.data(), value.size());
}

RouterDatagram& RouterDatagram::Raw(const std::vector<unsigned char>& bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

RouterDatagram& RouterDatagram::Digest(const unsigned char sessionKey[8]) {
    unsigned char keyed[24];
    // The first hash fills bytes 0 to 15 and the key bytes 16 to 23. Attributes added after this
    // call are not covered.
    OpenSslMd5(m_bytes.data(), m_bytes.size(), keyed);
    for (int i = 0; i < 8; ++i) {
        keyed[16 + i] = sessionKey[i];
    }
    unsigned char digest[16];
    OpenSslMd5(keyed, sizeof keyed, digest);
    return Add(8, digest, sizeof digest);
}
