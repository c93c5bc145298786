// Single DES (FIPS 46) in electronic-codebook mode over whole buffers, in place.
#pragma once

#include <cstdint>

constexpr int DES_ENCRYPT = 0;
constexpr int DES_DECRYPT = 1;

// Builds the 16 round keys (two words each) for one key and one direction. The lowest bit of
// each key byte (the parity bit) is ignored; odd parity is not required.
void DesSetKey(const unsigned char key[8], int direction, uint32_t schedule[32]);

// Transforms one block in place. block[0] holds bytes 0..3 and block[1] bytes 4..7 of the
// block, each read big-endian. Encrypts or decrypts according to the schedule.
void DesCryptBlock(uint32_t block[2], const uint32_t schedule[32]);

// Pads the buffer with zero bytes up to the next multiple of 8 (the caller provides the room:
// up to 7 bytes behind `length`), then encrypts every block. Always returns 0.
int DesEncryptBuffer(const unsigned char key[8], unsigned char* buffer, unsigned int length);

// Decrypts every whole 8-byte block; a tail shorter than 8 bytes is left as it is.
// Always returns 0.
int DesDecryptBuffer(const unsigned char key[8], unsigned char* buffer, unsigned int length);
