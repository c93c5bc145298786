#include "crypto/rsa.h"

#include "crypto/mpi.h"
#include "crypto/random.h"
#include "crypto/wipe.h"

#include <cstring>

namespace {

constexpr unsigned int kMaxNumberBytes = MPI_MAX_DIGITS * 8;

// PKCS #1 v1.5: two block-type bytes, at least 8 padding bytes and the zero separator.
constexpr unsigned int kPaddingOverhead = 11;

unsigned int ModulusLength(const RsaPublicKey* key) {
    return (key->bits + 7u) / 8u;
}

// Any non-zero byte above what a number of MPI_MAX_DIGITS digits holds makes the input larger
// than every modulus.
bool ExceedsNumber(const unsigned char* input, unsigned int inputLen) {
    for (unsigned int i = 0; i + kMaxNumberBytes < inputLen; ++i) {
        if (input[i] != 0) {
            return true;
        }
    }
    return false;
}

} // namespace

int RsaPublicBlock(unsigned char* output, unsigned int* outputLen, const unsigned char* input,
                   unsigned int inputLen, const RsaPublicKey* key) {
    const unsigned int k = ModulusLength(key);
    if (k > RSA_MAX_MODULUS_LEN) {
        return RSA_ERR_LEN;
    }
    MpiDigit m[MPI_MAX_DIGITS];
    // The block may hold a session key in clear.
    WipeBytesOnExit wipeMessage(m);
    MpiDigit n[MPI_MAX_DIGITS];
    MpiDigit e[MPI_MAX_DIGITS];
    MpiDecode(m, MPI_MAX_DIGITS, input, inputLen);
    MpiDecode(n, MPI_MAX_DIGITS, key->modulus, RSA_MAX_MODULUS_LEN);
    MpiDecode(e, MPI_MAX_DIGITS, key->exponent, RSA_MAX_MODULUS_LEN);
    // The whole input is compared, so a zero modulus refuses everything.
    if (ExceedsNumber(input, inputLen) || MpiCompare(m, n, MPI_MAX_DIGITS) >= 0) {
        return RSA_ERR_DATA;
    }
    MpiDigit c[MPI_MAX_DIGITS];
    MpiModExp(c, m, e, MPI_MAX_DIGITS, n, MPI_MAX_DIGITS);
    *outputLen = k;
    MpiEncode(output, k, c, MPI_MAX_DIGITS);
    return 0;
}

int RsaPublicEncrypt(unsigned char* output, unsigned int* outputLen, const unsigned char* input,
                     unsigned int inputLen, const RsaPublicKey* key) {
    const unsigned int k = ModulusLength(key);
    if (k > RSA_MAX_MODULUS_LEN || k < kPaddingOverhead || inputLen > k - kPaddingOverhead) {
        return RSA_ERR_LEN;
    }
    unsigned char block[RSA_MAX_MODULUS_LEN];
    WipeBytesOnExit wipeBlock(block);
    const unsigned int paddingLen = k - inputLen - 3;
    block[0] = 0x00;
    block[1] = 0x02;
    // One draw for the whole padding, then a fresh draw for each zero byte until it is not zero:
    // the same uniform non-zero bytes as drawing one at a time, with far fewer system calls.
    unsigned char* padding = block + 2;
    RandomBytes(padding, static_cast<int>(paddingLen));
    for (unsigned int i = 0; i < paddingLen; ++i) {
        while (padding[i] == 0) {
            RandomBytes(padding + i, 1);
        }
    }
    block[2 + paddingLen] = 0x00;
    if (inputLen > 0) {
        std::memcpy(block + k - inputLen, input, inputLen);
    }
    return RsaPublicBlock(output, outputLen, block, k, key);
}

int RsaPublicDecrypt(unsigned char* output, unsigned int* outputLen, const unsigned char* input,
                     unsigned int inputLen, const RsaPublicKey* key) {
    const unsigned int k = ModulusLength(key);
    if (inputLen > k || k < kPaddingOverhead) {
        return RSA_ERR_LEN;
    }
    unsigned char block[RSA_MAX_MODULUS_LEN];
    unsigned int blockLen = 0;
    if (int result = RsaPublicBlock(block, &blockLen, input, inputLen, key); result != 0) {
        return result;
    }
    if (block[0] != 0x00 || block[1] != 0x01) {
        return RSA_ERR_DATA;
    }
    unsigned int i = 2;
    while (i < k - 1 && block[i] == 0xff) {
        ++i;
    }
    if (block[i] != 0x00) {
        return RSA_ERR_DATA;
    }
    const unsigned int dataStart = i + 1;
    *outputLen = k - dataStart;
    if (*outputLen + kPaddingOverhead > k) {
        return RSA_ERR_DATA;
    }
    std::memcpy(output, block + dataStart, *outputLen);
    return 0;
}
