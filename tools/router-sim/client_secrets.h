// Opens what the client protects: the sealed credentials of an authentication request, the
// enciphered passcode, token code and PIN, and the session proof.
#pragma once

#include "router_key.h"
#include "wire_format.h"

#include <string>

struct Credentials {
    Bytes sessionTag; // 8 bytes
    Bytes sessionKey; // 8 bytes
    Bytes passcode;   // deciphered
};

// Attribute 32: attributes 5 (tag), 6 (key) and 1 (passcode, DES under that key), in that order,
// sealed with block type 2 under the router's public key.
bool OpenCredentials(const RouterKey& routerKey, const Bytes& sealed, Credentials* credentials,
                     std::string* problem);

// A text enciphered with DES under the session key, zero-padded to whole blocks.
bool DecipherText(const Bytes& sessionKey, const Bytes& cipher, Bytes* text, std::string* problem);

// The proof is DES(random R || tag XOR R) split over attributes 4 and 5; gives the tag back.
bool OpenSessionProof(const Bytes& sessionKey, const Bytes& first, const Bytes& second, Bytes* tag,
                      std::string* problem);
