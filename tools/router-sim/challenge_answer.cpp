/*
 * Builds the attributes that carry the masked challenge and its tag, and translates the forms to
 * and from the words a user types. ParseForm compares against FormName, so both directions share
 * one spelling.
 */
#include "challenge_answer.h"

std::vector<Attribute> ChallengeAnswer(ChallengeForm form, const Bytes& challenge, const Bytes& tag,
                                       const Bytes& clientKey, const RouterKey& routerKey) {
    // XOR with the tag undoes the mask: a challenge byte 0x5A and a tag byte 0x0F give 0x55, and
    // 0x55 XOR 0x0F is 0x5A again.
    Bytes masked = XorBytes(challenge, tag);
    switch (form) {
    case ChallengeForm::SIGNED:
        return {{ATTR_SIGNED_CHALLENGE, routerKey.Sign(masked + tag)}};
    case ChallengeForm::SEALED:
        return {{ATTR_SEALED_CHALLENGE, DesEcbEncrypt(clientKey, masked + tag)}};
    case ChallengeForm::CLEAR:
        break;
    }
    return {{ATTR_CHALLENGE, masked}, {ATTR_SESSION_TAG, tag}};
}

const char* FormName(ChallengeForm form) {
    switch (form) {
    case ChallengeForm::SIGNED:
        return "signed";
    case ChallengeForm::SEALED:
        return "sealed";
    case ChallengeForm::CLEAR:
        break;
    }
    return "clear";
}

// *form is written only on a match.
bool ParseForm(const std::string& text, ChallengeForm* form) {
    for (ChallengeForm candidate :
         {ChallengeForm::SIGNED, ChallengeForm::SEALED, ChallengeForm::CLEAR}) {
        if (text == FormName(candidate)) {
            *form = candidate;
            return true;
        }
    }
    return false;
}
