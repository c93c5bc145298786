// Single DES exists in OpenSSL 3 only as the deprecated low-level call (or the legacy provider).
#define OPENSSL_SUPPRESS_DEPRECATED

#include "openssl_oracle.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/des.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdio>

namespace {

const unsigned char* Data(const Bytes& bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.data());
}

// ECB: each 8-byte block is handled by itself, in either direction. Only whole blocks are
// processed: of 20 bytes, the last 4 come out as zeros. The key must be exactly 8 bytes long.
Bytes Des(const Bytes& key8, const Bytes& data, int direction) {
    DES_cblock key;
    std::copy(key8.begin(), key8.end(), key);
    DES_key_schedule schedule;
    // Unchecked, so keys with wrong parity bits or weak keys are accepted as well.
    DES_set_key_unchecked(&key, &schedule);
    Bytes out(data.size(), '\0');
    for (size_t i = 0; i + 8 <= data.size(); i += 8) {
        DES_cblock in;
        std::copy(data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(i + 8), in);
        DES_ecb_encrypt(&in, reinterpret_cast<DES_cblock*>(out.data() + i), &schedule, direction);
    }
    return out;
}

// Runs an EVP public-key operation with PKCS #1 v1.5 padding into a 64-byte buffer.
template <typename Init, typename Operation>
Bytes PaddedOperation(const Pkey& key, const Bytes& input, Init init, Operation operation) {
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key.get(), nullptr);
    unsigned char out[64];
    // Holds the buffer's capacity going in and the result's size coming out.
    size_t length = sizeof out;
    // The order matters: the context takes a padding only after init, and the operation needs
    // both. Any failure yields an empty result.
    bool ok = context != nullptr && init(context) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) == 1 &&
              operation(context, out, &length, Data(input), input.size()) == 1;
    EVP_PKEY_CTX_free(context);
    return ok ? Bytes(reinterpret_cast<const char*>(out), length) : Bytes();
}

} // namespace

void PkeyDeleter::operator()(evp_pkey_st* key) const {
    EVP_PKEY_free(key);
}

Pkey ReadPemKey(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return nullptr;
    }
    EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    // The returned Pkey owns the key and frees it through PkeyDeleter; it is null when the PEM
    // could not be parsed.
    return Pkey(key);
}

Bytes ModulusOf(const Pkey& key) {
    BIGNUM* modulus = nullptr;
    // OpenSSL allocates the number because the pointer is null, so it is freed below.
    EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_N, &modulus);
    Bytes out(64, '\0');
    // Big-endian, with leading zeros up to 64 bytes, so that the length does not depend on the
    // value.
    BN_bn2binpad(modulus, reinterpret_cast<unsigned char*>(out.data()), 64);
    BN_free(modulus);
    return out;
}

// Recovers the content of a signature block with the public key. No digest is set, so what comes
// back is everything inside the padding.
Bytes OpenSigned(const Pkey& key, const Bytes& block) {
    return PaddedOperation(key, block, EVP_PKEY_verify_recover_init, EVP_PKEY_verify_recover);
}

// The padding is random, so sealing the same text twice gives different blocks. It takes at least
// 11 bytes: a 64-byte modulus leaves room for 53.
Bytes Seal(const Pkey& key, const Bytes& plain) {
    return PaddedOperation(key, plain, EVP_PKEY_encrypt_init, EVP_PKEY_encrypt);
}

Bytes DesEncrypt(const Bytes& key8, const Bytes& data) {
    return Des(key8, data, DES_ENCRYPT);
}

Bytes DesDecrypt(const Bytes& key8, const Bytes& data) {
    return Des(key8, data, DES_DECRYPT);
}

Bytes Md5Of(const Bytes& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
    return Bytes(reinterpret_cast<const char*>(digest), length);
}

// The result is as long as `a`; bytes of `a` beyond the end of `b` stay unchanged, and surplus
// bytes of `b` are ignored.
Bytes Xor(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    for (size_t i = 0; i < out.size() && i < b.size(); ++i) {
        out[i] = static_cast<char>(out[i] ^ b[i]);
    }
    return out;
}
