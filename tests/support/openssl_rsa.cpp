/*
 * Makes a 512-bit RSA key and runs the raw and the padded operations on it, with every number
 * passed as a 64-byte big-endian block. Private operations go through OpenSSL's EVP contexts,
 * while the public one is computed from the key's own modulus and exponent. A failed OpenSSL call
 * ends in an exception from Check, and the smart pointers free what was allocated up to then.
 */
#include "support/openssl_rsa.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <memory>
#include <stdexcept>

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("OpenSSL failed: ") + what);
    }
}

struct BignumFree {
    void operator()(BIGNUM* bn) const { BN_free(bn); }
};
using Bignum = std::unique_ptr<BIGNUM, BignumFree>;

struct ContextFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using Context = std::unique_ptr<EVP_PKEY_CTX, ContextFree>;

Bignum Parameter(EVP_PKEY* key, const char* name) {
    // Starting from null makes OpenSSL allocate the number, which the returned Bignum then owns.
    BIGNUM* bn = nullptr;
    Check(EVP_PKEY_get_bn_param(key, name, &bn) == 1, name);
    return Bignum(bn);
}

RsaBlock ToBlock(const BIGNUM* bn) {
    RsaBlock block;
    // Pads with zeros at the front, so a small number still fills 64 bytes; one that does not fit
    // fails.
    Check(BN_bn2binpad(bn, block.data(), int(block.size())) == int(block.size()), "bn2binpad");
    return block;
}

} // namespace

OpenSslRsaKey::OpenSslRsaKey() : m_key(EVP_RSA_gen(512)) {
    Check(m_key != nullptr, "keygen");
}

OpenSslRsaKey::~OpenSslRsaKey() {
    EVP_PKEY_free(m_key);
}

RsaBlock OpenSslRsaKey::Modulus() const {
    return ToBlock(Parameter(m_key, OSSL_PKEY_PARAM_RSA_N).get());
}

RsaPublicKey OpenSslRsaKey::PublicKey() const {
    RsaPublicKey key{};
    key.bits = 512;
    RsaBlock modulus = Modulus();
    std::copy(modulus.begin(), modulus.end(), key.modulus);
    // The exponent stands right-aligned in its 64-byte field: 01 00 01 is 65537.
    key.exponent[61] = 0x01;
    key.exponent[62] = 0x00;
    key.exponent[63] = 0x01;
    return key;
}

RsaBlock OpenSslRsaKey::PrivateRaw(const RsaBlock& block) const {
    Context ctx(EVP_PKEY_CTX_new(m_key, nullptr));
    Check(ctx && EVP_PKEY_decrypt_init(ctx.get()) == 1, "decrypt_init");
    // Without padding the input must be a full block whose value is below the modulus, or the
    // decryption fails.
    Check(EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) == 1, "no padding");
    RsaBlock out;
    // Goes in as the room in the buffer and comes back as the number of bytes written.
    size_t outLen = out.size();
    Check(EVP_PKEY_decrypt(ctx.get(), out.data(), &outLen, block.data(), block.size()) == 1,
          "decrypt");
    Check(outLen == out.size(), "decrypt length");
    return out;
}

RsaBlock OpenSslRsaKey::SignType1(const unsigned char* data, size_t length) const {
    Context ctx(EVP_PKEY_CTX_new(m_key, nullptr));
    Check(ctx && EVP_PKEY_sign_init(ctx.get()) == 1, "sign_init");
    // No digest is set on the context, so the data is padded as it is, without a DigestInfo in
    // front.
    Check(EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) == 1, "pkcs1 padding");
    RsaBlock out;
    size_t outLen = out.size();
    Check(EVP_PKEY_sign(ctx.get(), out.data(), &outLen, data, length) == 1, "sign");
    Check(outLen == out.size(), "sign length");
    return out;
}

RsaBlock OpenSslRsaKey::PublicRaw(const RsaBlock& m) const {
    Bignum n = Parameter(m_key, OSSL_PKEY_PARAM_RSA_N);
    Bignum e = Parameter(m_key, OSSL_PKEY_PARAM_RSA_E);
    Bignum base(BN_bin2bn(m.data(), int(m.size()), nullptr));
    Bignum result(BN_new());
    BN_CTX* ctx = BN_CTX_new();
    // Stops at the first null pointer. The context is freed before Check, which may throw.
    bool ok = base && result && ctx && BN_mod_exp(result.get(), base.get(), e.get(), n.get(), ctx);
    BN_CTX_free(ctx);
    Check(ok, "mod_exp");
    return ToBlock(result.get());
}

RsaBlock Type1Layout(const std::vector<unsigned char>& data) {
    // 64 bytes less the two leading bytes and the separator leave 61.
    if (data.size() > 61) {
        throw std::invalid_argument("type-1 data longer than 61 bytes");
    }
    RsaBlock block;
    block.fill(0xff);
    block[0] = 0x00;
    block[1] = 0x01;
    // For 16 bytes of data the separator is at 47, the FF bytes run from 2 to 46 and the data
    // fills 48 to 63.
    block[block.size() - data.size() - 1] = 0x00;
    std::copy(data.begin(), data.end(), block.end() - long(data.size()));
    return block;
}
