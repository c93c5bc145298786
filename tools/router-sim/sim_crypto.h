// The symmetric primitives of the router's side, all from OpenSSL, so that the simulator shares no
// code with the client it tests.
#pragma once

#include <cstdint>
#include <string>

using Bytes = std::string;

// DES in electronic-codebook mode, in the protocol's way: whole 8-byte blocks, no padding of its
// own (callers pad with zero bytes), no chaining. Key and data are taken as they are; data whose
// length is not a multiple of 8 is refused with an empty result.
Bytes DesEcbEncrypt(const Bytes& key8, const Bytes& data);
Bytes DesEcbDecrypt(const Bytes& key8, const Bytes& data);

// The text of a zero-padded, enciphered text attribute: up to the first zero byte.
Bytes ZeroPadded(const Bytes& text);
Bytes UpToFirstZero(const Bytes& padded);

Bytes Md5(const Bytes& data);

// The protocol's keyed digest over the bytes of a datagram before the digest attribute:
// MD5(MD5(prefix) || session key).
Bytes KeyedDigest(const Bytes& prefix, const Bytes& key8);

Bytes RandomBytes(size_t count);

Bytes HmacSha1(const Bytes& key, const Bytes& data);

Bytes XorBytes(const Bytes& a, const Bytes& b);
