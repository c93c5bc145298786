/*
 * Obtains the RSA key pair and carries out the two private-key operations on it. LoadOrCreate
 * takes a raw key from ReadPem or CreatePem, puts it in a RouterKey that owns it, and returns that
 * object only if the key's type, size and exponent fit. Sign and Unseal both run through
 * PaddedOperation and differ only in the OpenSSL functions they pass to it. Loading explains a
 * failure in *error; the two operations report one only by an empty result.
 */
#include "router_key.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

// 512 bits / 8: the length of the modulus, and of the block that an operation with this key takes
// or yields.
constexpr size_t MODULUS_BYTES = 64;

struct EvpContextDeleter {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
using EvpContext = std::unique_ptr<EVP_PKEY_CTX, EvpContextDeleter>;

struct BignumDeleter {
    void operator()(BIGNUM* number) const { BN_free(number); }
};
using Bignum = std::unique_ptr<BIGNUM, BignumDeleter>;

// OpenSSL allocates the number because the pointer goes in as null, so the caller owns the result.
// A key without the named parameter, such as one that is not RSA, leaves it null, and LoadOrCreate
// tests for that.
Bignum Parameter(const EVP_PKEY* key, const char* name) {
    BIGNUM* number = nullptr;
    EVP_PKEY_get_bn_param(key, name, &number);
    return Bignum(number);
}

EVP_PKEY* ReadPem(const std::string& path, std::string* error) {
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        *error = "cannot read the key file " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (key == nullptr) {
        *error = "the key file " + path + " holds no private key in PEM form";
    }
    return key;
}

// The key is written to a file of mode 0600 beside the final name and renamed over it, so that a
// crash leaves no half-written key and nobody else ever reads the private half.
EVP_PKEY* CreatePem(const std::string& path, std::string* error) {
    EVP_PKEY* key = EVP_RSA_gen(512);
    if (key == nullptr) {
        *error = "OpenSSL cannot generate a 512-bit RSA key";
        return nullptr;
    }
    std::error_code ignored;
    std::filesystem::path target(path);
    // A bare file name has no parent to create. A failure to create the directories is not
    // reported here: the open below then fails too and leads to the error message.
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path(), ignored);
    }
    std::string temporary = path + ".new";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    FILE* file = fd < 0 ? nullptr : fdopen(fd, "w");
    bool written = file != nullptr &&
                   PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (file != nullptr) {
        // Closing flushes the buffered text, so a full disk may show only here. fclose stands
        // first in the condition so that the file is closed even when the write has already
        // failed.
        written = std::fclose(file) == 0 && written;
    } else if (fd >= 0) {
        // When fdopen fails, the descriptor still belongs to this function; otherwise fclose has
        // closed it.
        close(fd);
    }
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        *error = "cannot write the key file " + path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        EVP_PKEY_free(key);
        return nullptr;
    }
    return key;
}

// One private-key operation with PKCS #1 v1.5 padding; empty when OpenSSL refuses the input.
template <typename Init, typename Operation>
std::optional<Bytes> PaddedOperation(EVP_PKEY* key, const Bytes& input, Init init,
                                     Operation operation) {
    EvpContext context(EVP_PKEY_CTX_new(key, nullptr));
    unsigned char output[MODULUS_BYTES];
    // Goes in as the room in the buffer and comes back as the bytes produced: 64 for a signature,
    // the length of the recovered text for an opened block.
    size_t length = sizeof output;
    // The init call must come first, since the padding is set for the operation it selects.
    // OpenSSL also reports failure with negative values, hence the comparisons with 1.
    if (!context || init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1 ||
        operation(context.get(), output, &length,
                  reinterpret_cast<const unsigned char*>(input.data()), input.size()) != 1) {
        return std::nullopt;
    }
    return Bytes(reinterpret_cast<const char*>(output), length);
}

} // namespace

void RouterKey::Deleter::operator()(evp_pkey_st* key) const {
    EVP_PKEY_free(key);
}

RouterKey::RouterKey(evp_pkey_st* key, Bytes modulus)
    : m_pKey(key, Deleter()), m_abModulus(std::move(modulus)) {}

std::optional<RouterKey> RouterKey::LoadOrCreate(const std::string& path, std::string* error) {
    bool exists = std::filesystem::exists(path);
    EVP_PKEY* key = exists ? ReadPem(path, error) : CreatePem(path, error);
    if (key == nullptr) {
        return std::nullopt;
    }
    // From here the RouterKey owns the key, so the refusal below frees it on return. The modulus
    // is only a placeholder of the right length until the checks have passed.
    RouterKey routerKey(key, Bytes(MODULUS_BYTES, '\0'));
    Bignum modulus = Parameter(key, OSSL_PKEY_PARAM_RSA_N);
    Bignum exponent = Parameter(key, OSSL_PKEY_PARAM_RSA_E);
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA || !modulus || !exponent ||
        BN_num_bits(modulus.get()) != 512 || !BN_is_word(exponent.get(), RSA_F4)) {
        *error = "the key in " + path + " is not a 512-bit RSA key with exponent 65537";
        return std::nullopt;
    }
    BN_bn2binpad(modulus.get(), reinterpret_cast<unsigned char*>(routerKey.m_abModulus.data()),
                 MODULUS_BYTES);
    return routerKey;
}

Bytes RouterKey::Sign(const Bytes& data) const {
    // Without a digest set, OpenSSL pads the data itself with block type 1: the raw private-key
    // operation the client's public-key opening expects.
    return PaddedOperation(m_pKey.get(), data, EVP_PKEY_sign_init, EVP_PKEY_sign).value_or("");
}

// Unlike Sign, this keeps a refused block (no value) apart from one that opens to an empty text.
std::optional<Bytes> RouterKey::Unseal(const Bytes& block) const {
    return PaddedOperation(m_pKey.get(), block, EVP_PKEY_decrypt_init, EVP_PKEY_decrypt);
}
