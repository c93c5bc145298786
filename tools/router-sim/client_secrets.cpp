/*
 * Opens sealed or enciphered bytes and checks their shape; a failure returns false with the reason
 * in *problem. OpenCredentials takes the session key out of the sealed part and uses it at once,
 * through DecipherText, on the passcode found beside it.
 */
#include "client_secrets.h"

#include <vector>

bool OpenCredentials(const RouterKey& routerKey, const Bytes& sealed, Credentials* credentials,
                     std::string* problem) {
    std::optional<Bytes> plain = routerKey.Unseal(sealed);
    if (!plain) {
        *problem = "sealed credentials do not open with the router's private key";
        return false;
    }
    std::vector<Attribute> inside;
    if (!ParseAttributes(*plain, 0, &inside, problem)) {
        *problem = "sealed credentials: " + *problem;
        return false;
    }
    // The count is tested first, so the indexes that follow stay in range.
    if (inside.size() != 3 || inside[0].tag != ATTR_SESSION_TAG ||
        inside[1].tag != ATTR_SESSION_KEY || inside[2].tag != ATTR_PASSCODE) {
        *problem = "sealed credentials do not hold attributes 5, 6 and 1 in that order";
        return false;
    }
    if (inside[0].value.size() != 8 || inside[1].value.size() != 8) {
        *problem = "sealed credentials: session tag and key must be 8 bytes each";
        return false;
    }
    if (inside[1].value == Bytes(8, '\0')) {
        *problem = "sealed credentials: the session key is all zero";
        return false;
    }
    // Tag and key are stored before the passcode is deciphered, so *credentials counts only when
    // the return value is true.
    credentials->sessionTag = inside[0].value;
    credentials->sessionKey = inside[1].value;
    return DecipherText(credentials->sessionKey, inside[2].value, &credentials->passcode, problem);
}

bool DecipherText(const Bytes& sessionKey, const Bytes& cipher, Bytes* text, std::string* problem) {
    // Empty text passes, as 0 % 8 is 0; 12 bytes leave 4 and are refused.
    if (cipher.size() % 8 != 0) {
        *problem = "enciphered text of " + std::to_string(cipher.size()) +
                   " bytes is not whole DES blocks";
        return false;
    }
    *text = UpToFirstZero(DesEcbDecrypt(sessionKey, cipher));
    return true;
}

bool OpenSessionProof(const Bytes& sessionKey, const Bytes& first, const Bytes& second, Bytes* tag,
                      std::string* problem) {
    if (first.size() != 8 || second.size() != 8) {
        *problem = "session proof needs attributes 4 and 5 of 8 bytes each";
        return false;
    }
    // The first half is R, the second tag XOR R, so XOR of the halves cancels R: 0x21 and 0x62
    // give the tag byte 0x43.
    Bytes plain = DesEcbDecrypt(sessionKey, first + second);
    *tag = XorBytes(plain.substr(8), plain.substr(0, 8));
    return true;
}
