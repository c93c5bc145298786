#include "crypto/des.h"

#include "crypto/des_tables.h"
#include "crypto/wipe.h"

namespace {

uint32_t RotateLeft(uint32_t x, int bits) {
    return (x << bits) | (x >> (32 - bits));
}
uint32_t RotateRight(uint32_t x, int bits) {
    return (x >> bits) | (x << (32 - bits));
}

uint32_t RotateLeft28(uint32_t x, int bits) {
    return ((x << bits) | (x >> (28 - bits))) & 0x0fffffff;
}

uint32_t LoadBigEndian(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void StoreBigEndian(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// Exchanges the bits of `b` selected by `mask` with the bits of `a` `shift` places higher. The
// initial permutation is five such exchanges, the final permutation the same five backwards.
void SwapMasked(uint32_t& a, uint32_t& b, int shift, uint32_t mask) {
    uint32_t work = ((a >> shift) ^ b) & mask;
    b ^= work;
    a ^= work << shift;
}

// The cipher function f of one round, xor-ed into `target`. `source` is the other half, rotated
// left by one so that each 6-bit expansion group sits in one byte, once directly and once after
// a rotation by four.
void Round(uint32_t& target, uint32_t source, const uint32_t* roundKey) {
    uint32_t work = RotateRight(source, 4) ^ roundKey[0];
    uint32_t f = kDesSpBoxes[6][work & 0x3f] | kDesSpBoxes[4][(work >> 8) & 0x3f] |
                 kDesSpBoxes[2][(work >> 16) & 0x3f] | kDesSpBoxes[0][(work >> 24) & 0x3f];
    work = source ^ roundKey[1];
    f |= kDesSpBoxes[7][work & 0x3f] | kDesSpBoxes[5][(work >> 8) & 0x3f] |
         kDesSpBoxes[3][(work >> 16) & 0x3f] | kDesSpBoxes[1][(work >> 24) & 0x3f];
    target ^= f;
}

// The initial permutation; both halves come out rotated left by one bit.
void InitialPermutation(uint32_t& left, uint32_t& right) {
    SwapMasked(left, right, 4, 0x0f0f0f0f);
    SwapMasked(left, right, 16, 0x0000ffff);
    SwapMasked(right, left, 2, 0x33333333);
    SwapMasked(right, left, 8, 0x00ff00ff);
    right = RotateLeft(right, 1);
    uint32_t work = (left ^ right) & 0xaaaaaaaa;
    left ^= work;
    right ^= work;
    left = RotateLeft(left, 1);
}

// The final permutation of R16 L16 (`right` holding R16): the initial one undone step by step.
void FinalPermutation(uint32_t& left, uint32_t& right) {
    right = RotateRight(right, 1);
    uint32_t work = (left ^ right) & 0xaaaaaaaa;
    left ^= work;
    right ^= work;
    left = RotateRight(left, 1);
    SwapMasked(left, right, 8, 0x00ff00ff);
    SwapMasked(left, right, 2, 0x33333333);
    SwapMasked(right, left, 16, 0x0000ffff);
    SwapMasked(right, left, 4, 0x0f0f0f0f);
}

// Several independent blocks go through the rounds side by side. The rounds of one block are a
// chain of dependent table look-ups; further chains keep the processor busy while the first one
// waits, which more than doubles the speed over whole buffers.
template <int Count> void CryptBlocks(uint32_t* words, const uint32_t schedule[32]) {
    uint32_t left[Count];
    uint32_t right[Count];
    for (int b = 0; b < Count; ++b) {
        left[b] = words[2 * b];
        right[b] = words[2 * b + 1];
        InitialPermutation(left[b], right[b]);
    }
    for (int round = 0; round < 16; round += 2) {
        for (int b = 0; b < Count; ++b) {
            Round(left[b], right[b], schedule + 2 * round);
        }
        for (int b = 0; b < Count; ++b) {
            Round(right[b], left[b], schedule + 2 * round + 2);
        }
    }
    for (int b = 0; b < Count; ++b) {
        FinalPermutation(left[b], right[b]);
        words[2 * b] = right[b];
        words[2 * b + 1] = left[b];
    }
}

// `words` is the caller's room for 2 * Count words, which hold the blocks in clear.
template <int Count>
void CryptBufferBlocks(unsigned char* buffer, const uint32_t schedule[32], uint32_t* words) {
    for (int i = 0; i < 2 * Count; ++i) {
        words[i] = LoadBigEndian(buffer + 4 * i);
    }
    CryptBlocks<Count>(words, schedule);
    for (int i = 0; i < 2 * Count; ++i) {
        StoreBigEndian(buffer + 4 * i, words[i]);
    }
}

void CryptBuffer(const unsigned char key[8], int direction, unsigned char* buffer,
                 unsigned int length) {
    constexpr unsigned int kSideBySide = 4;
    uint32_t schedule[32];
    uint32_t words[2 * kSideBySide];
    DesSetKey(key, direction, schedule);
    unsigned int offset = 0;
    for (; length - offset >= 8 * kSideBySide; offset += 8 * kSideBySide) {
        CryptBufferBlocks<kSideBySide>(buffer + offset, schedule, words);
    }
    for (; length - offset >= 8; offset += 8) {
        CryptBufferBlocks<1>(buffer + offset, schedule, words);
    }
    // What is derived from the key, and a block in clear: a passcode, a PIN.
    WipeBytes(schedule);
    WipeBytes(words);
}

} // namespace

void DesSetKey(const unsigned char key[8], int direction, uint32_t schedule[32]) {
    uint64_t keyBits = uint64_t(LoadBigEndian(key)) << 32 | LoadBigEndian(key + 4);
    uint32_t c = 0;
    uint32_t d = 0;
    for (int i = 0; i < 28; ++i) {
        c = c << 1 | ((keyBits >> (64 - kDesPc1[i])) & 1);
        d = d << 1 | ((keyBits >> (64 - kDesPc1[i + 28])) & 1);
    }
    for (int round = 0; round < 16; ++round) {
        c = RotateLeft28(c, kDesRotations[round]);
        d = RotateLeft28(d, kDesRotations[round]);
        uint64_t cd = uint64_t(c) << 28 | d;
        uint64_t roundKey = 0;
        for (int i = 0; i < 48; ++i) {
            roundKey = roundKey << 1 | ((cd >> (56 - kDesPc2[i])) & 1);
        }
        uint32_t group[8];
        for (int g = 0; g < 8; ++g) {
            group[g] = (roundKey >> (42 - 6 * g)) & 0x3f;
        }
        // The odd-numbered groups meet the half rotated by four, the even-numbered ones the half
        // as it is (see Round).
        int slot = direction == DES_DECRYPT ? 15 - round : round;
        schedule[2 * slot] = group[0] << 24 | group[2] << 16 | group[4] << 8 | group[6];
        schedule[2 * slot + 1] = group[1] << 24 | group[3] << 16 | group[5] << 8 | group[7];
    }
}

void DesCryptBlock(uint32_t block[2], const uint32_t schedule[32]) {
    CryptBlocks<1>(block, schedule);
}

int DesEncryptBuffer(const unsigned char key[8], unsigned char* buffer, unsigned int length) {
    while (length % 8 != 0) {
        buffer[length++] = 0;
    }
    CryptBuffer(key, DES_ENCRYPT, buffer, length);
    return 0;
}

int DesDecryptBuffer(const unsigned char key[8], unsigned char* buffer, unsigned int length) {
    CryptBuffer(key, DES_DECRYPT, buffer, length);
    return 0;
}
