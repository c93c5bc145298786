// The client's CPU cost of one whole login, as the codec and the attribute protection see it: the
// router's login request, the check request with its signed challenge, the authentication answer,
// a session check and the disconnect confirmation decoded (digests checked, signatures opened),
// and the client's login response, sealed authentication request, session proof and disconnect
// request encoded, with their random challenges drawn as the client draws them.
//
// The router's datagrams are made once, by OpenSSL, before the clock runs. They answer fixed
// challenges under a fixed session key: what the engine compares afterwards costs nothing worth
// measuring, and the digests of the keyed ones only verify with the key they were made for.
#include "crypto/random.h"
#include "session/session_message.h"
#include "support/openssl_rsa.h"
#include "support/router_datagram.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

const unsigned char kNoKey[8] = {};
const unsigned char kSessionKey[8] = {0x13, 0x34, 0x57, 0x79, 0x9b, 0xbc, 0xdf, 0xf1};

// The answer to a challenge as the router signs it: challenge XOR tag, then the tag.
Bytes ChallengeAnswer(const Bytes& challenge, const Bytes& tag) {
    Bytes answer(16);
    for (int i = 0; i < 8; ++i) {
        answer[i] = challenge[i] ^ tag[i];
        answer[8 + i] = tag[i];
    }
    return answer;
}

struct RouterSide {
    OpenSslRsaKey key;
    RsaBlock modulus = key.Modulus();
    Bytes challenge = Bytes(8, 0x3c);
    Bytes checkTag = Bytes(8, 0x71);
    Bytes disconnectChallenge = Bytes(8, 0x4e);
    RouterDatagram loginRequest{KOV_LOGIN_REQ};
    RouterDatagram checkRequest{KOV_CHECK_REQ};
    RouterDatagram authAnswer{KOV_AUTH_CON};
    RouterDatagram sessionCheck{KOV_SESSION_CHECK};
    RouterDatagram disconnectConfirmation{KOV_DISCONNECT_CON};

    RouterSide() {
        const std::string name = "central-fw";
        const std::string serial = "FW-0042";
        const std::string info = "Head office, building 2";
        loginRequest.Add(ATTR_ROUTER_KEY, modulus.data(), modulus.size())
            .Add(ATTR_ROUTER_NAME, name.data(), name.size())
            .Add(ATTR_SERIAL, serial.data(), serial.size())
            .Add(ATTR_ROUTER_INFO, info.data(), info.size())
            .Digest(kNoKey);
        const Bytes answer = ChallengeAnswer(challenge, checkTag);
        const RsaBlock signature = key.SignType1(answer.data(), answer.size());
        checkRequest.Add(ATTR_SIGNED_CHALLENGE, signature.data(), signature.size()).Digest(kNoKey);
        const unsigned char code = 0; // accepted
        authAnswer.Add(ATTR_SESSION_TAG, Bytes(8, 0x72))
            .Add(ATTR_CODE, &code, 1)
            .Digest(kSessionKey);
        sessionCheck.Add(ATTR_SESSION_TAG, Bytes(8, 0x73)).Digest(kSessionKey);
        const Bytes goodbye = ChallengeAnswer(disconnectChallenge, Bytes(8, 0x74));
        const RsaBlock signedGoodbye = key.SignType1(goodbye.data(), goodbye.size());
        disconnectConfirmation
            .Add(ATTR_SIGNED_CHALLENGE, signedGoodbye.data(), signedGoodbye.size())
            .Digest(kSessionKey);
    }
};

const RouterSide& Router() {
    static const RouterSide router;
    return router;
}

class ClientSide {
public:
    explicit ClientSide(const RouterSide& router) : m_router(router) {
        std::memcpy(m_abRouterKey, router.modulus.data(), 64);
    }

    // One login; false when a datagram does not decode as it must.
    bool Login() {
        bool ok = Receive(m_router.loginRequest, kNoKey);
        std::memcpy(m_abRouterKey, m_in.m_abRouterKey, 64);
        Prepare(KOV_LOGIN_RESP, kNoKey);
        RandomBytes(m_out.m_abChallenge, 8);
        ok = Send() && ok;

        ok = Receive(m_router.checkRequest, kNoKey) && ok;
        ok = ok && std::memcmp(m_in.m_abChallenge, m_router.challenge.data(), 8) == 0;
        std::memcpy(m_abSessionTag, m_in.m_abSessionTag, 8);
        Prepare(KOV_AUTH_REQ, kSessionKey);
        std::strcpy(m_out.m_szUserName, "alice");
        std::strcpy(m_out.m_szPasscode, "1234987654");
        std::memcpy(m_out.m_abRouterKey, m_abRouterKey, 64);
        ok = Send() && ok;

        ok = Receive(m_router.authAnswer, kSessionKey) && ok;
        ok = ok && m_in.m_nCode == 0;
        std::memcpy(m_abSessionTag, m_in.m_abSessionTag, 8);

        ok = Receive(m_router.sessionCheck, kSessionKey) && ok;
        std::memcpy(m_abSessionTag, m_in.m_abSessionTag, 8);
        Prepare(KOV_SESSION_PROOF, kSessionKey);
        RandomBytes(m_out.m_abChallenge, 8);
        ok = Send() && ok;

        Prepare(KOV_DISCONNECT_REQ, kSessionKey);
        RandomBytes(m_out.m_abChallenge, 8);
        ok = Send() && ok;
        ok = Receive(m_router.disconnectConfirmation, kSessionKey) && ok;
        return ok && std::memcmp(m_in.m_abChallenge, m_router.disconnectChallenge.data(), 8) == 0;
    }

private:
    // Each datagram into a record of its own, as the engine decodes it.
    bool Receive(const RouterDatagram& datagram, const unsigned char sessionKey[8]) {
        m_in = SessionMessage{};
        return DecodeMessage(&m_in, datagram.Data(), datagram.Length(), m_abRouterKey,
                             sessionKey) == 0;
    }

    void Prepare(uint8_t type, const unsigned char sessionKey[8]) {
        m_out = SessionMessage{};
        m_out.m_nType = type;
        m_out.m_nSequence = ++m_nSequence;
        std::memcpy(m_out.m_abSessionKey, sessionKey, 8);
        std::memcpy(m_out.m_abSessionTag, m_abSessionTag, 8);
    }

    bool Send() {
        const int length = EncodeMessage(&m_out, m_datagram);
        benchmark::DoNotOptimize(m_datagram);
        return length > 0;
    }

    const RouterSide& m_router;
    SessionMessage m_in{};
    SessionMessage m_out{};
    unsigned char m_abRouterKey[64];
    unsigned char m_abSessionTag[8] = {};
    uint8_t m_nSequence = 0;
    unsigned char m_datagram[KOV_MAX_DATAGRAM];
};

void BM_LoginDialogue(benchmark::State& state) {
    ClientSide client(Router());
    if (!client.Login()) {
        state.SkipWithError("the dialogue does not decode as the router meant it");
        return;
    }
    for (auto _ : state) {
        bool ok = client.Login();
        benchmark::DoNotOptimize(ok);
    }
    state.counters["target_us"] = 30;
}
BENCHMARK(BM_LoginDialogue)->Unit(benchmark::kMicrosecond);

} // namespace
