// DES_ecb_encrypt is deprecated in OpenSSL 3, but single DES lives only in the legacy provider
// there, so the low-level call is the plain way to get it. The protocol needs single DES.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "sim_crypto.h"

#include <openssl/des.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace {

// Works on each 8-byte block by itself and adds no padding, so text of another length must go
// through ZeroPadded first. A key or data of the wrong size gives an empty result, just as empty
// data does.
Bytes DesEcb(const Bytes& key8, const Bytes& data, int direction) {
    if (key8.size() != 8 || data.size() % 8 != 0) {
        return {};
    }
    DES_cblock key;
    std::copy(key8.begin(), key8.end(), key);
    DES_key_schedule schedule;
    // The unchecked call skips the parity and weak-key tests, so any 8 bytes can serve as a key.
    DES_set_key_unchecked(&key, &schedule);
    Bytes out(data.size(), '\0');
    for (size_t i = 0; i < data.size(); i += 8) {
        DES_cblock in;
        DES_cblock block;
        std::copy(data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(i + 8), in);
        DES_ecb_encrypt(&in, &block, &schedule, direction);
        std::copy(block, block + 8, out.begin() + static_cast<long>(i));
    }
    return out;
}

const unsigned char* Data(const Bytes& bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.data());
}

} // namespace

Bytes DesEcbEncrypt(const Bytes& key8, const Bytes& data) {
    return DesEcb(key8, data, DES_ENCRYPT);
}

Bytes DesEcbDecrypt(const Bytes& key8, const Bytes& data) {
    return DesEcb(key8, data, DES_DECRYPT);
}

// Rounds up to whole blocks: 5 bytes become 8 and 9 become 16, while 8 stay 8 and an empty text
// stays empty.
Bytes ZeroPadded(const Bytes& text) {
    Bytes padded = text;
    padded.resize((text.size() + 7) / 8 * 8, '\0');
    return padded;
}

// Undoes ZeroPadded for text without zero bytes of its own; text that has one is cut there. When
// no zero is found, as in a full block, the whole input comes back.
Bytes UpToFirstZero(const Bytes& padded) {
    return padded.substr(0, padded.find('\0'));
}

Bytes Md5(const Bytes& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr) != 1) {
        throw std::runtime_error("OpenSSL cannot compute MD5");
    }
    return Bytes(reinterpret_cast<const char*>(digest), length);
}

// The outer hash runs over 24 bytes: the 16 of the inner digest, then the 8 of the key. Both sides
// must keep this order to get the same digest.
Bytes KeyedDigest(const Bytes& prefix, const Bytes& key8) {
    return Md5(Md5(prefix) + key8);
}

Bytes RandomBytes(size_t count) {
    Bytes out(count, '\0');
    // A failure throws, so the zero-filled buffer is never returned as if it were random.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
        throw std::runtime_error("OpenSSL's random generator failed");
    }
    return out;
}

Bytes HmacSha1(const Bytes& key, const Bytes& data) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), Data(data), data.size(), mac,
             &length) == nullptr) {
        throw std::runtime_error("OpenSSL cannot compute HMAC-SHA1");
    }
    return Bytes(reinterpret_cast<const char*>(mac), length);
}

// The result is as long as a. With 8 bytes in a and 5 in b, the last 3 stay as they were; surplus
// bytes in b are ignored.
Bytes XorBytes(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    for (size_t i = 0; i < out.size() && i < b.size(); ++i) {
        out[i] = static_cast<char>(out[i] ^ b[i]);
    }
    return out;
}
