// The router's side of every protected attribute is made or opened by OpenSSL.
#include "session/session_message.h"
#include "support/hex.h"
#include "support/openssl_des.h"
#include "support/openssl_rsa.h"
#include "support/router_datagram.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const std::vector<unsigned char> kChallenge = {0xc1, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8};
const std::vector<unsigned char> kNewTag = {0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78};
const unsigned char kSessionKey[8] = {0x13, 0x34, 0x57, 0x79, 0x9b, 0xbc, 0xdf, 0xf1};
const unsigned char kOldSessionKey[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};

// What the router answers a challenge with: (challenge XOR new tag, new tag).
std::vector<unsigned char> ChallengeAnswer() {
    // The first half is masked and the second is clear: the first byte is 0xc1 XOR 0x71 = 0xb0,
    // and the ninth is 0x71 itself.
    std::vector<unsigned char> answer(16);
    for (int i = 0; i < 8; ++i) {
        answer[i] = kChallenge[i] ^ kNewTag[i];
        answer[8 + i] = kNewTag[i];
    }
    return answer;
}

// Works on its own copy of the data, so the caller's bytes stay as they were and can be compared
// afterwards. The length must be a multiple of eight.
std::vector<unsigned char> DesEcb(const unsigned char key[8], std::vector<unsigned char> data,
                                  bool encrypt) {
    OpenSslDesEcb(key, data.data(), data.size(), encrypt);
    return data;
}

class Protection : public ::testing::Test {
protected:
    // One router key serves the whole suite and is deleted after its last test; the tests only
    // read it.
    static void SetUpTestSuite() { s_router = new OpenSslRsaKey; }
    static void TearDownTestSuite() { delete s_router; }

    // Clears the record, so a field that a test finds filled was written by that test or by the
    // call it makes.
    void SetUp() override {
        std::memset(&m_msg, 0, sizeof m_msg);
        const RsaBlock modulus = s_router->Modulus();
        std::memcpy(m_routerKey, modulus.data(), 64);
    }

    // The record is not cleared between calls, so a second Decode in one test starts with the
    // values of the first. Some tests depend on that, and others clear the record themselves.
    int Decode(const RouterDatagram& datagram, const unsigned char* sessionKey = kSessionKey) {
        return DecodeMessage(&m_msg, datagram.Data(), datagram.Length(), m_routerKey, sessionKey);
    }

    // Numbers the datagrams from 1 on, as the session does.
    std::vector<unsigned char> Encode() {
        unsigned char buffer[KOV_MAX_DATAGRAM];
        m_msg.m_nSequence = m_nNextSequence++;
        int length = EncodeMessage(&m_msg, buffer);
        // A refused message becomes an empty vector, which the size checks of the callers then
        // catch.
        return length < 0 ? std::vector<unsigned char>{}
                          : std::vector<unsigned char>(buffer, buffer + length);
    }

    void ExpectAnswerOpened() {
        EXPECT_EQ(ToHex(m_msg.m_abChallenge, 8), ToHex(kChallenge));
        EXPECT_EQ(ToHex(m_msg.m_abSessionTag, 8), ToHex(kNewTag));
        // 0x30 is bits 4 and 5, the challenge and the session tag. Both must be marked present
        // even when they arrived inside one signed or sealed attribute.
        EXPECT_EQ(m_msg.m_dwPresent & 0x30, 0x30u);
    }

    static OpenSslRsaKey* s_router;
    unsigned char m_routerKey[64];
    SessionMessage m_msg;
    uint8_t m_nNextSequence = 1;
};
OpenSslRsaKey* Protection::s_router = nullptr;

// Digested as well: the digest, stored where the signature was, must not spoil it.
TEST_F(Protection, SignedChallengeOpensToChallengeAndTag) {
    const auto answer = ChallengeAnswer();
    const RsaBlock signature = s_router->SignType1(answer.data(), answer.size());
    RouterDatagram check(KOV_CHECK_REQ);
    check.Add(ATTR_SIGNED_CHALLENGE, signature.data(), signature.size()).Digest(kSessionKey);

    ASSERT_EQ(Decode(check), 0);
    ExpectAnswerOpened();
}

TEST_F(Protection, SignatureOfAnotherKeyLeavesZerosThatMatchNoChallenge) {
    const OpenSslRsaKey impostor;
    const auto answer = ChallengeAnswer();
    const RsaBlock signature = impostor.SignType1(answer.data(), answer.size());
    // Made with the right key but over 15 bytes instead of 16, so this block opens properly and
    // has to be refused for its length alone.
    const RsaBlock fifteen = s_router->SignType1(answer.data(), 15);
    for (const RsaBlock* block : {&signature, &fifteen}) {
        // Filled with a value that is neither zero nor the answer, so the zeros found below must
        // have been written by the decoder.
        std::memset(m_msg.m_abChallenge, 0xee, 16);
        RouterDatagram check(KOV_CHECK_REQ);
        check.Add(ATTR_SIGNED_CHALLENGE, block->data(), block->size());
        // A bad signature is not a decoding error: the call succeeds, and the failure shows in the
        // zeroed bytes and in the missing bits for challenge and tag.
        ASSERT_EQ(Decode(check), 0);
        EXPECT_EQ(ToHex(m_msg.m_abChallenge, 16), std::string(32, '0'));
        EXPECT_EQ(m_msg.m_dwPresent, 1u << ATTR_SIGNED_CHALLENGE);
    }
}

TEST_F(Protection, SealedAndClearAnswersOpenAlike) {
    const auto answer = ChallengeAnswer();
    RouterDatagram sealed(KOV_CHECK_REQ);
    sealed.Add(ATTR_SEALED_CHALLENGE, DesEcb(kSessionKey, answer, true));
    ASSERT_EQ(Decode(sealed), 0);
    ExpectAnswerOpened();

    // Without this the values from the sealed form would still be in the record and would satisfy
    // the check on the clear form.
    std::memset(&m_msg, 0, sizeof m_msg);
    RouterDatagram clear(KOV_DISCONNECT_CON);
    clear.Add(ATTR_CHALLENGE, answer.data(), 8).Add(ATTR_SESSION_TAG, answer.data() + 8, 8);
    ASSERT_EQ(Decode(clear), 0);
    ExpectAnswerOpened();
}

TEST_F(Protection, DigestAsTheRouterMakesItIsAcceptedAndAnyChangedByteRejected) {
    RouterDatagram answer(KOV_AUTH_CON);
    // The datagram is 35 bytes long: a header of 4, the session tag attribute at 4 to 13, the code
    // at 14 to 16, and the digest at 17 to 34 with its value from 19 on.
    answer.Add(ATTR_SESSION_TAG, kNewTag).Add(ATTR_CODE, {0}).Digest(kSessionKey);
    ASSERT_EQ(Decode(answer), 0);

    // A changed byte never passes as digested. Where it breaks the attribute structure so that no
    // digest attribute is left, the datagram counts as one sent without a digest, which the
    // protocol accepts; every byte of a value, the digest's own included, is refused.
    for (size_t i = 0; i < answer.Bytes().size(); ++i) {
        auto spoilt = answer.Bytes();
        spoilt[i] ^= 0x01;
        const int result =
            DecodeMessage(&m_msg, spoilt.data(), int(spoilt.size()), m_routerKey, kSessionKey);
        EXPECT_TRUE(result == -1 || !(m_msg.m_dwPresent & (1u << ATTR_DIGEST))) << "byte " << i;
    }
    // These bytes leave the attribute structure whole, so the digest is found and must fail: 0, 1
    // and 3 lie in the header, 6 and 13 in the tag value, 16 is the code, and 19 and 34 are the
    // ends of the digest value.
    for (size_t i : {0u, 1u, 3u, 6u, 13u, 16u, 19u, 34u}) {
        auto spoilt = answer.Bytes();
        spoilt[i] ^= 0x01;
        EXPECT_EQ(
            DecodeMessage(&m_msg, spoilt.data(), int(spoilt.size()), m_routerKey, kSessionKey), -1)
            << "byte " << i;
    }
    EXPECT_EQ(Decode(answer, kOldSessionKey), -1) << "digest of another session key";
}

TEST_F(Protection, DigestShorterThanSixteenBytesIsAMismatch) {
    RouterDatagram unsigned_(KOV_SESSION_CHECK);
    unsigned_.Add(ATTR_SESSION_TAG, kNewTag);
    // Copied before the digest is added, so `unsigned_` remains a clean start for the shortened
    // versions.
    RouterDatagram answer = unsigned_;
    answer.Digest(kSessionKey);
    ASSERT_EQ(Decode(answer), 0); // the record now holds the right digest
    const std::vector<unsigned char> digest(answer.Bytes().end() - 16, answer.Bytes().end());

    // The same bytes with a digest value cut short: left over bytes must not complete it.
    for (long cut : {0, 1, 15}) {
        RouterDatagram shortened = unsigned_;
        shortened.Add(ATTR_DIGEST,
                      std::vector<unsigned char>(digest.begin(), digest.begin() + cut));
        EXPECT_EQ(Decode(shortened), -1) << cut << " digest bytes";
    }
}

TEST_F(Protection, AttributesBehindTheDigestAreNotDecoded) {
    RouterDatagram answer(KOV_AUTH_CON);
    // The digest covers only what precedes it, so the serial added here has no protection. It must
    // leave neither a value nor a presence bit.
    answer.Add(ATTR_CODE, {5}).Digest(kSessionKey).Add(ATTR_SERIAL, {'x'});
    ASSERT_EQ(Decode(answer), 0);
    EXPECT_EQ(m_msg.m_nCode, 5);
    EXPECT_EQ(m_msg.m_dwPresent, (1u << ATTR_CODE) | (1u << ATTR_DIGEST));
    EXPECT_STREQ(m_msg.m_szSerial, "");
}

TEST_F(Protection, RouterPinIsDecipheredToEightCharactersAtMost) {
    const std::vector<unsigned char> pin = {'1', '2', '3', '4', '5', '6', '7', '8'};
    // Eight characters make exactly one block. The two extra bytes are added after enciphering, so
    // they are no part of any block and must not reach the PIN.
    auto enciphered = DesEcb(kSessionKey, pin, true);
    enciphered.push_back('9');
    enciphered.push_back('0'); // ten bytes: the last two are cut
    RouterDatagram answer(KOV_AUTH_CON);
    answer.Add(ATTR_PIN, enciphered);
    ASSERT_EQ(Decode(answer), 0);
    EXPECT_STREQ(m_msg.m_szPin, "12345678");
}

// The plain text inside the seal: attributes 5, 6 and 1.
struct Credentials {
    std::vector<unsigned char> tag;
    std::vector<unsigned char> key;
    std::vector<unsigned char> passcode; // deciphered, padding included
};

// Undoes the seal with the raw private-key operation and checks the padding by hand, so that each
// part of the layout is tested: 00, 02, nonzero padding, 00, then the plain text.
Credentials OpenSeal(const OpenSslRsaKey& router, const unsigned char* sealed) {
    RsaBlock block;
    std::memcpy(block.data(), sealed, 64);
    block = router.PrivateRaw(block);
    EXPECT_EQ(block[0], 0x00);
    EXPECT_EQ(block[1], 0x02);
    // Padding starts at offset 2 and ends at the first zero byte. An end at 10 or later means at
    // least eight padding bytes.
    size_t i = 2;
    while (i < 64 && block[i] != 0) {
        ++i;
    }
    EXPECT_GE(i, 10u) << "at least 8 padding bytes";
    const std::vector<unsigned char> plain(block.begin() + long(i) + 1, block.end());
    // 22 bytes are fixed: two attributes of 2 + 8 and the passcode's tag and length. Whatever
    // follows must be exactly as long as that last length byte says.
    EXPECT_GE(plain.size(), 22u);
    EXPECT_EQ(ToHex(plain.data(), 2), "0508");
    EXPECT_EQ(ToHex(plain.data() + 10, 2), "0608");
    EXPECT_EQ(plain[20], 0x01);
    EXPECT_EQ(plain[21], plain.size() - 22);
    Credentials c;
    c.tag.assign(plain.begin() + 2, plain.begin() + 10);
    c.key.assign(plain.begin() + 12, plain.begin() + 20);
    c.passcode.assign(plain.begin() + 22, plain.end());
    return c;
}

TEST_F(Protection, AuthenticationRequestSealsTagKeyAndEncipheredPasscode) {
    // Lengths 0, 6, 8, 9 and 24 pad to 0, 8, 8, 16 and 24. They cover the empty passcode, a full
    // block that gets no extra one, the step to a second block, and the longest that can be
    // sealed.
    const std::string passcodes[] = {"", "123456", "12345678", "123456789", std::string(24, '7')};
    for (const std::string& passcode : passcodes) {
        std::memset(&m_msg, 0, sizeof m_msg);
        m_msg.m_nType = KOV_AUTH_REQ;
        std::strcpy(m_msg.m_szUserName, "bob");
        std::strcpy(m_msg.m_szPasscode, passcode.c_str());
        std::memcpy(m_msg.m_abSessionTag, kNewTag.data(), 8);
        std::memcpy(m_msg.m_abSessionKey, kSessionKey, 8);
        std::memcpy(m_msg.m_abRouterKey, m_routerKey, 64);

        const auto datagram = Encode();
        // Four bytes of header, 2 + 3 for the name and 2 + 64 for the sealed block: 75 for every
        // passcode, so the size does not show its length.
        ASSERT_EQ(datagram.size(), 4u + 5u + 66u) << passcode;
        // Reads as tag 00, length 3, "bob", then tag 20 with length 0x40, which is 64. The sealed
        // block therefore starts at 4 + 5 + 2 = 11.
        EXPECT_EQ(ToHex(datagram.data() + 4, 7), "0003626f622040") << passcode;

        const Credentials c = OpenSeal(*s_router, datagram.data() + 11);
        EXPECT_EQ(ToHex(c.tag), ToHex(kNewTag));
        EXPECT_EQ(ToHex(c.key), ToHex(kSessionKey, 8));
        const size_t padded = (passcode.size() + 7) / 8 * 8;
        ASSERT_EQ(c.passcode.size(), padded) << passcode;
        std::vector<unsigned char> expected(passcode.begin(), passcode.end());
        expected.resize(padded, 0);
        EXPECT_EQ(ToHex(DesEcb(kSessionKey, c.passcode, false)), ToHex(expected)) << passcode;
    }
}

TEST_F(Protection, UnsealableCredentialsMakeTheEncoderFail) {
    m_msg.m_nType = KOV_AUTH_REQ;
    std::strcpy(m_msg.m_szUserName, "bob");
    std::memcpy(m_msg.m_abRouterKey, m_routerKey, 64);
    unsigned char buffer[KOV_MAX_DATAGRAM];

    // 25 characters pad to 32, and the 54 bytes that result exceed the 53 that fit in a 64-byte
    // block after 11 bytes of padding overhead.
    std::strcpy(m_msg.m_szPasscode, std::string(25, '7').c_str()); // 22 + 32 bytes: one too many
    EXPECT_EQ(EncodeMessage(&m_msg, buffer), -1);
    // A passcode that fits is put back, so the second failure can come only from the key.
    std::strcpy(m_msg.m_szPasscode, "123456");
    std::memset(m_msg.m_abRouterKey, 0, 64); // no router key: every block refused
    EXPECT_EQ(EncodeMessage(&m_msg, buffer), -1);
}

TEST_F(Protection, PinAndTokenCodeAreEncipheredUnderTheSessionKey) {
    m_msg.m_nType = KOV_NEWPIN_REQ;
    std::memcpy(m_msg.m_abSessionTag, kNewTag.data(), 8);
    std::memcpy(m_msg.m_abSessionKey, kSessionKey, 8);
    // An empty PIN is sent as tag 03 with length 00; no block of padding is enciphered for it.
    EXPECT_EQ(ToHex(Encode()), "030101010508" + ToHex(kNewTag) + "0300") << "empty PIN";

    std::strcpy(m_msg.m_szPin, "123456789"); // nine characters: two blocks
    auto datagram = Encode();
    ASSERT_EQ(datagram.size(), 4u + 10u + 18u);
    EXPECT_EQ(ToHex(datagram.data() + 14, 2), "0310");
    const std::vector<unsigned char> pin(datagram.begin() + 16, datagram.end());
    EXPECT_EQ(ToHex(DesEcb(kSessionKey, pin, false)),
              ToHex(std::string("123456789\0\0\0\0\0\0\0", 16)));

    // The PIN is still in the record. The message type decides which secret is sent, so this
    // datagram must carry the token code under tag 01.
    m_msg.m_nType = KOV_NEXTCODE_REQ;
    std::strcpy(m_msg.m_szPasscode, "424242");
    datagram = Encode();
    ASSERT_EQ(datagram.size(), 4u + 10u + 10u);
    EXPECT_EQ(ToHex(datagram.data() + 14, 2), "0108");
    const std::vector<unsigned char> code(datagram.begin() + 16, datagram.end());
    EXPECT_EQ(ToHex(DesEcb(kSessionKey, code, false)), ToHex(std::string("424242\0\0", 8)));
}

TEST_F(Protection, SessionProofMasksTheTagAndEnciphersBoth) {
    m_msg.m_nType = KOV_SESSION_PROOF;
    std::memcpy(m_msg.m_abChallenge, kChallenge.data(), 8);
    std::memcpy(m_msg.m_abSessionTag, kNewTag.data(), 8);
    std::memcpy(m_msg.m_abSessionKey, kSessionKey, 8);

    const auto datagram = Encode();
    ASSERT_EQ(datagram.size(), 4u + 10u + 10u);
    std::vector<unsigned char> masked(8);
    for (int i = 0; i < 8; ++i) {
        masked[i] = kChallenge[i] ^ kNewTag[i];
    }
    // The encoder has to mask a copy: changing the tag in the record would leave the session with
    // a wrong one.
    EXPECT_EQ(ToHex(m_msg.m_abSessionTag, 8), ToHex(kNewTag)) << "the record is left alone";
    // Offsets 14 and 15 hold the tag and length of the second attribute. Leaving them out rejoins
    // the two enciphered halves, which decipher to the challenge and then the masked tag, starting
    // with 0xb0.
    std::vector<unsigned char> proof(datagram.begin() + 6, datagram.begin() + 14);
    proof.insert(proof.end(), datagram.begin() + 16, datagram.end());
    EXPECT_EQ(ToHex(datagram.data() + 4, 2), "0408");
    EXPECT_EQ(ToHex(datagram.data() + 14, 2), "0508");
    EXPECT_EQ(ToHex(DesEcb(kSessionKey, proof, false)), ToHex(kChallenge) + ToHex(masked));
}

} // namespace
