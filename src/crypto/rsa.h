// RSA public-key operations with PKCS #1 v1.5 padding, for the router's 512-bit key.
#pragma once

#include <cstdint>

constexpr int RSA_ERR_DATA = 0x0401; // input not below the modulus, or a malformed opened block
constexpr int RSA_ERR_LEN = 0x0406;  // a length that does not fit the modulus

constexpr unsigned int RSA_MAX_MODULUS_LEN = 64;

struct RsaPublicKey {
    uint16_t bits;                               // modulus length in bits
    unsigned char modulus[RSA_MAX_MODULUS_LEN];  // big-endian, right-aligned
    unsigned char exponent[RSA_MAX_MODULUS_LEN]; // big-endian, right-aligned
};

// All three return 0 on success or one of the RSA_ERR_ codes. Output buffers hold at least
// k = (bits + 7) / 8 bytes; a key of more than RSA_MAX_MODULUS_LEN bytes gives RSA_ERR_LEN.

// output = input^e mod n, encoded into k bytes; *outputLen = k. The input is one big-endian
// number of any length: RSA_ERR_DATA when it is not below n (so a zero modulus refuses all).
int RsaPublicBlock(unsigned char* output, unsigned int* outputLen, const unsigned char* input,
                   unsigned int inputLen, const RsaPublicKey* key);

// PKCS #1 v1.5 encryption, block type 2, random non-zero padding from RandomBytes.
// inputLen + 11 > k gives RSA_ERR_LEN and leaves output and *outputLen untouched.
int RsaPublicEncrypt(unsigned char* output, unsigned int* outputLen, const unsigned char* input,
                     unsigned int inputLen, const RsaPublicKey* key);

// Opens a block the key's owner made with the private key (block type 1). An input longer than
// k, or a key too short for any type-1 block (k < 11), gives RSA_ERR_LEN. *outputLen is
// written only once the data start is found, so a caller that presets it can tell an early
// failure from a result of the expected size.
int RsaPublicDecrypt(unsigned char* output, unsigned int* outputLen, const unsigned char* input,
                     unsigned int inputLen, const RsaPublicKey* key);
