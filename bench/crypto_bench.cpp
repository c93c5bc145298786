// MD5, DES and the RSA public operation beside OpenSSL's. OpenSSL is called through its fastest
// interfaces, the deprecated low-level ones, so that the comparison flatters nobody but OpenSSL.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "crypto/des.h"
#include "crypto/md5.h"
#include "crypto/rsa.h"
#include "support/openssl_md5.h"
#include "support/openssl_rsa.h"

#include <benchmark/benchmark.h>
#include <openssl/des.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <random>
#include <vector>

namespace {

// The fixed seed gives the same bytes for the same length on every call, so both sides of a pair
// work on equal input. Each draw is 32 bits wide and the cast keeps its low 8.
std::vector<unsigned char> RandomData(size_t length) {
    std::mt19937 random(1024);
    std::vector<unsigned char> data(length);
    for (auto& byte : data) {
        byte = static_cast<unsigned char>(random());
    }
    return data;
}

// The context is set up inside the loop, so an iteration is a whole digest: start, one update,
// padding and finish.
void BM_Md5_Ours(benchmark::State& state) {
    const auto data = RandomData(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        MD5_CTX context;
        MD5Init(&context);
        MD5Update(&context, data.data(), static_cast<unsigned int>(data.size()));
        MD5Final(&context);
        benchmark::DoNotOptimize(context.digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
// The arguments must equal those of the OpenSSL twin, since pairs are matched by full name.
// Padding weighs most on the short input: 64 bytes take two MD5 blocks, 1024 take 17.
BENCHMARK(BM_Md5_Ours)->Arg(64)->Arg(1024)->Arg(65536);

void BM_Md5_OpenSSL(benchmark::State& state) {
    const auto data = RandomData(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        unsigned char digest[16];
        OpenSslMd5(data.data(), data.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Md5_OpenSSL)->Arg(64)->Arg(1024)->Arg(65536);

// Both sides set the key up for every buffer, as the client does.
void BM_DesEcb_Ours(benchmark::State& state) {
    // The buffer is encrypted in place, so each iteration takes the previous one's output as its
    // input; the length stays the same.
    auto data = RandomData(static_cast<size_t>(state.range(0)));
    const unsigned char key[8] = {0x13, 0x34, 0x57, 0x79, 0x9b, 0xbc, 0xdf, 0xf1};
    for (auto _ : state) {
        DesEncryptBuffer(key, data.data(), static_cast<unsigned int>(data.size()));
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DesEcb_Ours)->Arg(1024);

void BM_DesEcb_OpenSSL(benchmark::State& state) {
    auto data = RandomData(static_cast<size_t>(state.range(0)));
    DES_cblock key = {0x13, 0x34, 0x57, 0x79, 0x9b, 0xbc, 0xdf, 0xf1};
    for (auto _ : state) {
        DES_key_schedule schedule;
        // The unchecked call expands the key without testing its parity or looking for weak keys,
        // so no such test is counted in OpenSSL's time.
        DES_set_key_unchecked(&key, &schedule);
        // ECB handles each 8-byte block by itself, 128 of them for 1024 bytes. The length must be
        // a multiple of 8, or the last block would reach past the buffer.
        for (size_t offset = 0; offset < data.size(); offset += 8) {
            auto* block = reinterpret_cast<DES_cblock*>(data.data() + offset);
            DES_ecb_encrypt(block, block, &schedule, DES_ENCRYPT);
        }
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DesEcb_OpenSSL)->Arg(1024);

// Both RSA benchmarks use this one key, made at the first call, so they raise the same message to
// the same exponent under the same modulus.
const OpenSslRsaKey& BenchKey() {
    static const OpenSslRsaKey key;
    return key;
}

RsaBlock MessageBelowModulus() {
    RsaBlock m;
    const auto data = RandomData(m.size());
    std::copy(data.begin(), data.end(), m.begin());
    // The block is read as a big-endian number, so a zero first byte keeps it below 2^504, while a
    // 512-bit modulus is at least 2^511.
    m[0] = 0; // below every 512-bit modulus
    return m;
}

void BM_RsaPublic_Ours(benchmark::State& state) {
    const RsaPublicKey key = BenchKey().PublicKey();
    const RsaBlock m = MessageBelowModulus();
    for (auto _ : state) {
        RsaBlock c;
        unsigned int cLen = 0;
        RsaPublicBlock(c.data(), &cLen, m.data(), 64, &key);
        benchmark::DoNotOptimize(c.data());
    }
}
// The body does not read the argument; it only ends the name in /512, as the twin's does, and the
// two must stay alike to be paired.
BENCHMARK(BM_RsaPublic_Ours)->Arg(512);

void BM_RsaPublic_OpenSSL(benchmark::State& state) {
    // The get1 call returns a reference of our own, which RSA_free gives back after the loop.
    RSA* rsa = EVP_PKEY_get1_RSA(BenchKey().Get());
    const RsaBlock m = MessageBelowModulus();
    for (auto _ : state) {
        RsaBlock c;
        // Without padding OpenSSL takes only input exactly as long as the modulus, here 64 bytes.
        RSA_public_encrypt(64, m.data(), c.data(), rsa, RSA_NO_PADDING);
        benchmark::DoNotOptimize(c.data());
    }
    RSA_free(rsa);
}
BENCHMARK(BM_RsaPublic_OpenSSL)->Arg(512);

} // namespace
