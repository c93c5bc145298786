#include "crypto/md5.h"

#include "crypto/wipe.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t RotateLeft(uint32_t x, int bits) {
    return (x << bits) | (x >> (32 - bits));
}

uint32_t LoadLittleEndian(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void StoreLittleEndian(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// The four auxiliary functions of RFC 1321 section 3.4, in forms that give the same bits. Each
// step waits for b, the result of the step before; what does not need b is computed while it is
// being made, so the forms keep the operations on b few: F and I two, H one (c ^ d is ready
// early), and G one and-operation, added in last (its two halves have no bit in common, so the
// "or" of the RFC is an addition).
uint32_t F(uint32_t x, uint32_t y, uint32_t z) {
    return z ^ (x & (y ^ z));
}
uint32_t H(uint32_t x, uint32_t y, uint32_t z) {
    return x ^ (y ^ z);
}
uint32_t I(uint32_t x, uint32_t y, uint32_t z) {
    return y ^ (x | ~z);
}

using RoundFunction = uint32_t (*)(uint32_t, uint32_t, uint32_t);

template <RoundFunction Fn>
void Step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s) {
    a = b + RotateLeft(a + x + t + Fn(b, c, d), s);
}

// G(b, c, d) = (b & d) | (c & ~d).
void StepG(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s) {
    a = b + RotateLeft(a + x + t + (c & ~d) + (b & d), s);
}

// `blocks` 64-byte blocks, one after the other, into the chaining values, which stay in
// registers from block to block. The constants T[i] = floor(2^32 * |sin(i)|) and the shift
// amounts are those printed in RFC 1321 section 3.4.
void Transform(uint32_t state[4], const unsigned char* block, unsigned int blocks) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t x[16]; // the block as words, which may hold a key
    for (; blocks > 0; --blocks, block += 64) {
        for (int i = 0; i < 16; ++i) {
            x[i] = LoadLittleEndian(block + 4 * i);
        }
        const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;

        Step<F>(a, b, c, d, x[0], 0xd76aa478, 7);
        Step<F>(d, a, b, c, x[1], 0xe8c7b756, 12);
        Step<F>(c, d, a, b, x[2], 0x242070db, 17);
        Step<F>(b, c, d, a, x[3], 0xc1bdceee, 22);
        Step<F>(a, b, c, d, x[4], 0xf57c0faf, 7);
        Step<F>(d, a, b, c, x[5], 0x4787c62a, 12);
        Step<F>(c, d, a, b, x[6], 0xa8304613, 17);
        Step<F>(b, c, d, a, x[7], 0xfd469501, 22);
        Step<F>(a, b, c, d, x[8], 0x698098d8, 7);
        Step<F>(d, a, b, c, x[9], 0x8b44f7af, 12);
        Step<F>(c, d, a, b, x[10], 0xffff5bb1, 17);
        Step<F>(b, c, d, a, x[11], 0x895cd7be, 22);
        Step<F>(a, b, c, d, x[12], 0x6b901122, 7);
        Step<F>(d, a, b, c, x[13], 0xfd987193, 12);
        Step<F>(c, d, a, b, x[14], 0xa679438e, 17);
        Step<F>(b, c, d, a, x[15], 0x49b40821, 22);

        StepG(a, b, c, d, x[1], 0xf61e2562, 5);
        StepG(d, a, b, c, x[6], 0xc040b340, 9);
        StepG(c, d, a, b, x[11], 0x265e5a51, 14);
        StepG(b, c, d, a, x[0], 0xe9b6c7aa, 20);
        StepG(a, b, c, d, x[5], 0xd62f105d, 5);
        StepG(d, a, b, c, x[10], 0x02441453, 9);
        StepG(c, d, a, b, x[15], 0xd8a1e681, 14);
        StepG(b, c, d, a, x[4], 0xe7d3fbc8, 20);
        StepG(a, b, c, d, x[9], 0x21e1cde6, 5);
        StepG(d, a, b, c, x[14], 0xc33707d6, 9);
        StepG(c, d, a, b, x[3], 0xf4d50d87, 14);
        StepG(b, c, d, a, x[8], 0x455a14ed, 20);
        StepG(a, b, c, d, x[13], 0xa9e3e905, 5);
        StepG(d, a, b, c, x[2], 0xfcefa3f8, 9);
        StepG(c, d, a, b, x[7], 0x676f02d9, 14);
        StepG(b, c, d, a, x[12], 0x8d2a4c8a, 20);

        Step<H>(a, b, c, d, x[5], 0xfffa3942, 4);
        Step<H>(d, a, b, c, x[8], 0x8771f681, 11);
        Step<H>(c, d, a, b, x[11], 0x6d9d6122, 16);
        Step<H>(b, c, d, a, x[14], 0xfde5380c, 23);
        Step<H>(a, b, c, d, x[1], 0xa4beea44, 4);
        Step<H>(d, a, b, c, x[4], 0x4bdecfa9, 11);
        Step<H>(c, d, a, b, x[7], 0xf6bb4b60, 16);
        Step<H>(b, c, d, a, x[10], 0xbebfbc70, 23);
        Step<H>(a, b, c, d, x[13], 0x289b7ec6, 4);
        Step<H>(d, a, b, c, x[0], 0xeaa127fa, 11);
        Step<H>(c, d, a, b, x[3], 0xd4ef3085, 16);
        Step<H>(b, c, d, a, x[6], 0x04881d05, 23);
        Step<H>(a, b, c, d, x[9], 0xd9d4d039, 4);
        Step<H>(d, a, b, c, x[12], 0xe6db99e5, 11);
        Step<H>(c, d, a, b, x[15], 0x1fa27cf8, 16);
        Step<H>(b, c, d, a, x[2], 0xc4ac5665, 23);

        Step<I>(a, b, c, d, x[0], 0xf4292244, 6);
        Step<I>(d, a, b, c, x[7], 0x432aff97, 10);
        Step<I>(c, d, a, b, x[14], 0xab9423a7, 15);
        Step<I>(b, c, d, a, x[5], 0xfc93a039, 21);
        Step<I>(a, b, c, d, x[12], 0x655b59c3, 6);
        Step<I>(d, a, b, c, x[3], 0x8f0ccc92, 10);
        Step<I>(c, d, a, b, x[10], 0xffeff47d, 15);
        Step<I>(b, c, d, a, x[1], 0x85845dd1, 21);
        Step<I>(a, b, c, d, x[8], 0x6fa87e4f, 6);
        Step<I>(d, a, b, c, x[15], 0xfe2ce6e0, 10);
        Step<I>(c, d, a, b, x[6], 0xa3014314, 15);
        Step<I>(b, c, d, a, x[13], 0x4e0811a1, 21);
        Step<I>(a, b, c, d, x[4], 0xf7537e82, 6);
        Step<I>(d, a, b, c, x[11], 0xbd3af235, 10);
        Step<I>(c, d, a, b, x[2], 0x2ad7d2bb, 15);
        Step<I>(b, c, d, a, x[9], 0xeb86d391, 21);

        a += a0;
        b += b0;
        c += c0;
        d += d0;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
    WipeBytes(x);
}

} // namespace

void MD5Init(MD5_CTX* context) {
    context->count[0] = context->count[1] = 0;
    // The initial chaining values of RFC 1321 section 3.3.
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
}

void MD5Update(MD5_CTX* context, const unsigned char* input, unsigned int inputLen) {
    if (inputLen == 0) {
        return;
    }
    unsigned int buffered = (context->count[0] >> 3) & 0x3f;
    uint32_t addedBits = inputLen << 3;
    context->count[0] += addedBits;
    if (context->count[0] < addedBits) {
        ++context->count[1];
    }
    context->count[1] += inputLen >> 29;

    // Whole blocks are transformed straight from the input: the same bytes in the same order as
    // through the buffer, without the copy. Only what does not fill a block is kept.
    unsigned int done = 0;
    if (buffered > 0) {
        done = std::min(64 - buffered, inputLen);
        std::memcpy(context->buffer + buffered, input, done);
        if (buffered + done < 64) {
            return;
        }
        Transform(context->state, context->buffer, 1);
    }
    const unsigned int blocks = (inputLen - done) / 64;
    Transform(context->state, input + done, blocks);
    done += 64 * blocks;
    std::memcpy(context->buffer, input + done, inputLen - done);
}

void MD5Final(MD5_CTX* context) {
    unsigned char bitCount[8];
    StoreLittleEndian(bitCount, context->count[0]);
    StoreLittleEndian(bitCount + 4, context->count[1]);

    static const unsigned char padding[64] = {0x80};
    unsigned int buffered = (context->count[0] >> 3) & 0x3f;
    unsigned int padLen = buffered < 56 ? 56 - buffered : 120 - buffered;
    MD5Update(context, padding, padLen);
    MD5Update(context, bitCount, 8);

    for (int i = 0; i < 4; ++i) {
        StoreLittleEndian(context->digest + 4 * i, context->state[i]);
    }
    // The last block digested, padding and all, may have held a key.
    WipeBytes(context->buffer);
}
