// OpenSSL as the independent judge of what the simulator sends and as the maker of what a client
// would send it.
#pragma once

#include <memory>
#include <string>

using Bytes = std::string;

struct evp_pkey_st;

struct PkeyDeleter {
    void operator()(evp_pkey_st* key) const;
};
using Pkey = std::unique_ptr<evp_pkey_st, PkeyDeleter>;

// The key pair in the simulator's PEM file; null when it does not read.
Pkey ReadPemKey(const std::string& path);
// The public modulus, 64 bytes big-endian.
Bytes ModulusOf(const Pkey& key);

// The public-key operation with the block type 1 check: what the client does to a signed
// challenge. Empty when the block does not open.
Bytes OpenSigned(const Pkey& key, const Bytes& block);
// PKCS #1 v1.5 block type 2 under the public key: the client's sealing.
Bytes Seal(const Pkey& key, const Bytes& plain);

Bytes DesEncrypt(const Bytes& key8, const Bytes& data);
Bytes DesDecrypt(const Bytes& key8, const Bytes& data);
Bytes Md5Of(const Bytes& data);
Bytes Xor(const Bytes& a, const Bytes& b);
