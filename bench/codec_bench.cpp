// The codec's two costly paths: a check request with signed challenge and keyed digest, and an
// authentication request with its sealed credentials.
#include "session/session_message.h"
#include "support/openssl_rsa.h"
#include "support/router_datagram.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// The datagram's digest is made with this key and DecodeMessage is handed the same one; with
// differing keys the digest would not match.
const unsigned char kSessionKey[8] = {0x13, 0x34, 0x57, 0x79, 0x9b, 0xbc, 0xdf, 0xf1};

// The key is built on the first call and then shared by both benchmarks. Each calls this before
// its loop, so building the key is never timed.
const OpenSslRsaKey& RouterKey() {
    static const OpenSslRsaKey key;
    return key;
}

// The signature, the datagram and its digest are made before the loop, so that only decoding is
// timed. One message record is reused by every iteration.
void BM_DecodeCheckRequest(benchmark::State& state) {
    const std::vector<unsigned char> answer(16, 0x5a);
    const RsaBlock signature = RouterKey().SignType1(answer.data(), answer.size());
    const RsaBlock routerKey = RouterKey().Modulus();
    RouterDatagram check(KOV_CHECK_REQ);
    check.Add(ATTR_SIGNED_CHALLENGE, signature.data(), signature.size()).Digest(kSessionKey);
    SessionMessage msg{};
    for (auto _ : state) {
        int result =
            DecodeMessage(&msg, check.Data(), check.Length(), routerKey.data(), kSessionKey);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(msg.m_abChallenge);
    }
}
BENCHMARK(BM_DecodeCheckRequest);

// The request is filled in once and encoded again from the same record, which leaves only
// EncodeMessage in the timed loop.
void BM_EncodeAuthRequest(benchmark::State& state) {
    const RsaBlock routerKey = RouterKey().Modulus();
    SessionMessage msg{};
    msg.m_nType = KOV_AUTH_REQ;
    std::strcpy(msg.m_szUserName, "alice");
    std::strcpy(msg.m_szPasscode, "1234567890");
    std::memcpy(msg.m_abSessionKey, kSessionKey, 8);
    std::memcpy(msg.m_abRouterKey, routerKey.data(), 64);
    unsigned char buffer[KOV_MAX_DATAGRAM];
    for (auto _ : state) {
        int length = EncodeMessage(&msg, buffer);
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_EncodeAuthRequest);

} // namespace
