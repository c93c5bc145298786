// The router's 512-bit RSA key pair, kept in a PEM file. The client knows only the 64-byte
// modulus (the exponent is always 65537), so any other size or exponent is refused.
#pragma once

#include "sim_crypto.h"

#include <memory>
#include <optional>
#include <string>

struct evp_pkey_st;

class RouterKey {
public:
    // Reads the key from the PEM file, or makes a new key pair and writes it there (readable by
    // the owner only) when the file does not exist. On failure, empty and *error says why.
    static std::optional<RouterKey> LoadOrCreate(const std::string& path, std::string* error);

    // The public modulus, 64 bytes, big-endian: attribute 7 of the login request.
    const Bytes& Modulus() const { return m_abModulus; }

    // PKCS #1 v1.5 block type 1 with the private key over at most 53 bytes: 64 bytes that the
    // client opens with the public key. Empty on failure.
    Bytes Sign(const Bytes& data) const;

    // Opens a PKCS #1 v1.5 block type 2 sealed with the public key. Empty when it does not open.
    std::optional<Bytes> Unseal(const Bytes& block) const;

private:
    struct Deleter {
        void operator()(evp_pkey_st* key) const;
    };
    RouterKey(evp_pkey_st* key, Bytes modulus);

    std::shared_ptr<evp_pkey_st> m_pKey;
    Bytes m_abModulus;
};
