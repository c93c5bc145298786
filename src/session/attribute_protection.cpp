/*
 * Applies DES, RSA and MD5 to the fields of a SessionMessage before sending and after receipt.
 * Challenge and session tag, 8 bytes each, are handled as one 16-byte area wherever they are
 * enciphered or opened together. On the way out the passcode is enciphered under the session key
 * and then sealed with that key under the router's RSA key. On the way in the layers come off in a
 * fixed order, and m_dwPresent records which fields have become readable. No state is kept between
 * calls.
 */
#include "session/attribute_protection.h"

#include "crypto/des.h"
#include "crypto/md5.h"
#include "crypto/rsa.h"
#include "crypto/wipe.h"

#include <cstring>

namespace {

// The tag must be below 32, the width of the mask.
constexpr uint32_t Bit(int tag) {
    return uint32_t(1) << tag;
}

// Modulus and exponent are 64-byte big-endian numbers, so the exponent sits in the last three
// bytes. The initialiser zeroes the rest.
RsaPublicKey RouterPublicKey(const unsigned char modulus[64]) {
    RsaPublicKey key{};
    key.bits = 512;
    std::memcpy(key.modulus, modulus, 64);
    // The router's public exponent is always 65537.
    key.exponent[61] = 0x01;
    key.exponent[62] = 0x00;
    key.exponent[63] = 0x01;
    return key;
}

// Challenge and session tag as the one 16-byte area that the router answers with.
void ReadAnswer(const SessionMessage& msg, unsigned char answer[16]) {
    std::memcpy(answer, msg.m_abChallenge, 8);
    std::memcpy(answer + 8, msg.m_abSessionTag, 8);
}

void WriteAnswer(SessionMessage& msg, const unsigned char answer[16]) {
    std::memcpy(msg.m_abChallenge, answer, 8);
    std::memcpy(msg.m_abSessionTag, answer + 8, 8);
}

} // namespace

unsigned int EncipherText(const char* text, unsigned int maxLength, const unsigned char key[8],
                          unsigned char* out) {
    const auto length = static_cast<unsigned int>(strnlen(text, maxLength));
    // Lengths 1 to 8 give 8, and 9 gives 16. A full multiple of 8 gets no extra block, and so no
    // zero after its last character.
    const unsigned int padded = (length + 7) / 8 * 8;
    std::memset(out, 0, padded);
    std::memcpy(out, text, length);
    DesEncryptBuffer(key, out, padded);
    return padded;
}

bool SealCredentials(const SessionMessage& msg, unsigned char sealed[KOV_SEALED_LENGTH]) {
    // The 7 spare bytes take the padding of the longest passcode.
    unsigned char enciphered[sizeof msg.m_szPasscode + 7];
    const unsigned int passcodeLength =
        EncipherText(msg.m_szPasscode, sizeof msg.m_szPasscode - 1, msg.m_abSessionKey, enciphered);
    // Each attribute has 2 bytes in front of its value. With 24 characters the total is 20 + 2 +
    // 24 = 46 bytes; with 25 the passcode pads to 32 and the total of 54 exceeds the 53 that fit,
    // so the RSA call refuses.
    unsigned char plain[2 + 8 + 2 + 8 + 2 + sizeof enciphered];
    unsigned char* end = PutAttribute(plain, ATTR_SESSION_TAG, msg.m_abSessionTag, 8);
    end = PutAttribute(end, ATTR_SESSION_KEY, msg.m_abSessionKey, 8);
    end = PutAttribute(end, ATTR_PASSCODE, enciphered, passcodeLength);

    const RsaPublicKey key = RouterPublicKey(msg.m_abRouterKey);
    unsigned int sealedLength = KOV_SEALED_LENGTH;
    const int result = RsaPublicEncrypt(sealed, &sealedLength, plain,
                                        static_cast<unsigned int>(end - plain), &key);
    // The session key in clear.
    WipeBytes(plain);
    return result == 0 && sealedLength == KOV_SEALED_LENGTH;
}

void MakeSessionProof(const SessionMessage& msg, unsigned char proof[16]) {
    ReadAnswer(msg, proof);
    // The first half still carries the plain challenge, so whoever deciphers the proof can XOR the
    // tag back out of the second half.
    for (int i = 0; i < 8; ++i) {
        proof[8 + i] ^= msg.m_abChallenge[i];
    }
    DesEncryptBuffer(msg.m_abSessionKey, proof, 16);
}

bool DigestMatches(const unsigned char* digested, unsigned int digestedLength,
                   const unsigned char* digest, unsigned int digestLength,
                   const unsigned char sessionKey[8]) {
    // A shorter value would be compared with whatever an earlier datagram left behind it.
    if (digestLength < 16) {
        return false;
    }
    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, digested, digestedLength);
    MD5Final(&context);
    unsigned char inner[16];
    // The same context serves the second pass, and MD5Init starts it afresh, so the inner digest
    // is copied out first.
    std::memcpy(inner, context.digest, 16);

    MD5Init(&context);
    MD5Update(&context, inner, 16);
    MD5Update(&context, sessionKey, 8);
    MD5Final(&context);
    // Compared before the wipe, which clears context.digest too.
    const bool matches = std::memcmp(context.digest, digest, 16) == 0;
    // What was digested last held the session key.
    WipeBytes(&context, sizeof context);
    return matches;
}

void OpenReceivedAttributes(SessionMessage& msg, const unsigned char* signedChallenge,
                            unsigned int signedLength, const unsigned char routerKey[64],
                            const unsigned char sessionKey[8]) {
    unsigned char answer[16];
    if (msg.m_dwPresent & Bit(ATTR_SIGNED_CHALLENGE)) {
        const RsaPublicKey key = RouterPublicKey(routerKey);
        unsigned char opened[64];
        unsigned int openedLength = 64;
        // Anything but exactly 16 bytes, challenge then tag, counts as a failure, and the two
        // present bits are then not set here.
        if (RsaPublicDecrypt(opened, &openedLength, signedChallenge, signedLength, &key) == 0 &&
            openedLength == 16) {
            WriteAnswer(msg, opened);
            msg.m_dwPresent |= Bit(ATTR_CHALLENGE) | Bit(ATTR_SESSION_TAG);
        } else {
            // The handler's comparison then fails: the router did not prove itself.
            std::memset(answer, 0, sizeof answer);
            WriteAnswer(msg, answer);
        }
    }
    // Not an alternative to the step above: when both attributes came, DES works on what the RSA
    // step wrote into the record.
    if (msg.m_dwPresent & Bit(ATTR_SEALED_CHALLENGE)) {
        ReadAnswer(msg, answer);
        DesDecryptBuffer(sessionKey, answer, 16);
        WriteAnswer(msg, answer);
        msg.m_dwPresent |= Bit(ATTR_CHALLENGE) | Bit(ATTR_SESSION_TAG);
    }
    const uint32_t bothHalves = Bit(ATTR_CHALLENGE) | Bit(ATTR_SESSION_TAG);
    // Must follow both decipherings, since XOR with a still enciphered tag gives garbage. A
    // challenge byte 5A with tag byte 0F becomes 55. When only one half came, the challenge stays
    // as received.
    if ((msg.m_dwPresent & bothHalves) == bothHalves) {
        for (int i = 0; i < 8; ++i) {
            msg.m_abChallenge[i] ^= msg.m_abSessionTag[i];
        }
    }
    if (msg.m_dwPresent & Bit(ATTR_PIN)) {
        // Only the first 8 bytes: the PIN is at most 8 characters, whatever the router sent.
        DesDecryptBuffer(sessionKey, reinterpret_cast<unsigned char*>(msg.m_szPin), 8);
        // A PIN of 8 characters fills the block and has no terminating zero of its own.
        msg.m_szPin[8] = 0;
    }
}
