// A 512-bit RSA key pair made by OpenSSL: the router's side of every RSA exchange in the tests.
#pragma once

#include "crypto/rsa.h"

#include <openssl/types.h>

#include <array>
#include <cstddef>
#include <vector>

using RsaBlock = std::array<unsigned char, 64>;

class OpenSslRsaKey {
public:
    OpenSslRsaKey(); // a fresh key, e = 65537
    ~OpenSslRsaKey();
    OpenSslRsaKey(const OpenSslRsaKey&) = delete;
    OpenSslRsaKey& operator=(const OpenSslRsaKey&) = delete;

    RsaBlock Modulus() const;
    // The public half as the client fills it: 512 bits, the modulus as sent, e = 65537.
    RsaPublicKey PublicKey() const;

    // block^d mod n: the raw private-key operation.
    RsaBlock PrivateRaw(const RsaBlock& block) const;
    // OpenSSL's own PKCS #1 v1.5 block type 1 over `data`, through the private key.
    RsaBlock SignType1(const unsigned char* data, size_t length) const;
    // m^e mod n by OpenSSL's big numbers.
    RsaBlock PublicRaw(const RsaBlock& m) const;

    EVP_PKEY* Get() const { return m_key; }

private:
    EVP_PKEY* m_key;
};

// The type-1 layout 00 01 FF.. 00 data, the data at the end, for blocks that OpenSSL refuses to
// make (too little padding) and for spoiling one byte at a time.
RsaBlock Type1Layout(const std::vector<unsigned char>& data);
