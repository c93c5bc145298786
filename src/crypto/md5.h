// MD5 message digest (RFC 1321), used for the keyed digest of received datagrams.
#pragma once

#include <cstdint>

// The digest is delivered inside the context, in `digest`, after MD5Final.
struct MD5_CTX {
    uint32_t count[2];        // message length in bits modulo 2^64, low word first
    uint32_t state[4];        // chaining values A, B, C, D
    unsigned char buffer[64]; // input not yet transformed: (count[0] / 8) % 64 bytes
    unsigned char digest[16]; // valid after MD5Final
};

// Calling order: MD5Init, any number of MD5Update, MD5Final, then read context->digest.
// A context is reused for a second digest by calling MD5Init again.
void MD5Init(MD5_CTX* context);
void MD5Update(MD5_CTX* context, const unsigned char* input, unsigned int inputLen);
void MD5Final(MD5_CTX* context);
