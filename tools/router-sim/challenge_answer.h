// The router proves itself by returning the client's challenge masked with a new session tag:
// (challenge XOR tag, tag), in one of three forms.
#pragma once

#include "router_key.h"
#include "wire_format.h"

#include <string>
#include <vector>

enum class ChallengeForm {
    SIGNED, // attribute 16: block type 1 under the router's private key
    SEALED, // attribute 15: DES under the session key the client holds
    CLEAR,  // attributes 4 and 5
};

std::vector<Attribute> ChallengeAnswer(ChallengeForm form, const Bytes& challenge, const Bytes& tag,
                                       const Bytes& clientKey, const RouterKey& routerKey);

const char* FormName(ChallengeForm form);
bool ParseForm(const std::string& text, ChallengeForm* form);
