// The cryptographic treatment of the protected attributes, on both sides of the codec: what the
// encoder does to passcodes, PINs, credentials and session proofs before it writes them, and what
// the decoder does with digests, signed and sealed challenges and PINs it receives.
#pragma once

#include "session/session_message.h"

// The sealed credentials are one RSA block of the router's 512-bit key.
constexpr unsigned int KOV_SEALED_LENGTH = 64;
// The block holds 53 bytes: the session tag and key as attributes (20 bytes) and the passcode
// enciphered (2 + a multiple of 8), which leaves room for 24 characters.
constexpr size_t MAX_SEALED_PASSCODE = 24;

// Enciphers the text before its terminating zero (at most maxLength bytes of it) under DES with
// the key, zero-padded to the next multiple of 8; returns that length (0 for an empty text).
// `out` has room for maxLength rounded up to 8.
unsigned int EncipherText(const char* text, unsigned int maxLength, const unsigned char key[8],
                          unsigned char* out);

// Seals session tag, session key and enciphered passcode of the record, as the three attributes
// 5, 6 and 1, into one PKCS #1 v1.5 block for the record's router key. Returns false, with
// nothing sealed, when they do not fit (a passcode longer than 24 characters) or the key refuses.
bool SealCredentials(const SessionMessage& msg, unsigned char sealed[KOV_SEALED_LENGTH]);

// The session proof: the record's challenge and its session tag XOR that challenge, enciphered
// together under the session key into `proof`.
void MakeSessionProof(const SessionMessage& msg, unsigned char proof[16]);

// The keyed digest of a received datagram: MD5(MD5(the bytes before the digest attribute) and the
// session key) against the first 16 bytes of the digest value. A value shorter than 16 bytes
// never matches.
bool DigestMatches(const unsigned char* digested, unsigned int digestedLength,
                   const unsigned char* digest, unsigned int digestLength,
                   const unsigned char sessionKey[8]);

// The steps after the attribute walk, in order: the signed challenge (the value of attribute 16,
// `signedLength` bytes, when bit 16 is set) opened with the router key, the sealed challenge
// deciphered, the challenge unmasked by the tag, the PIN deciphered.
void OpenReceivedAttributes(SessionMessage& msg, const unsigned char* signedChallenge,
                            unsigned int signedLength, const unsigned char routerKey[64],
                            const unsigned char sessionKey[8]);
