// Writes one fuzz seed per router message type into the folder given: router key, session key,
// datagram, as fuzz_decode_message reads them.
#include "session/session_message.h"
#include "support/openssl_des.h"
#include "support/openssl_rsa.h"
#include "support/router_datagram.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A seed has no separators or length fields: the router key takes bytes 0 to 63, the session key
// bytes 64 to 71, and the datagram runs from byte 72 to the end. Changing either size here shifts
// everything after it for the reader of the seed. Both sizes are fixed numbers, so the caller must
// pass at least 64 and 8 bytes.
void Write(const std::string& folder, const char* name, const RsaBlock& routerKey,
           const unsigned char sessionKey[8], const RouterDatagram& datagram) {
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(routerKey.data()), 64);
    out.write(reinterpret_cast<const char*>(sessionKey), 8);
    out.write(reinterpret_cast<const char*>(datagram.Data()), datagram.Length());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const OpenSslRsaKey router;
    const RsaBlock key = router.Modulus();
    // Goes with the messages that use no session key: it fills the seed's session key field and
    // also keys the digest, so the two agree within one seed.
    const unsigned char noKey[8] = {};
    const unsigned char sessionKey[8] = {0x13, 0x34, 0x57, 0x79, 0x9b, 0xbc, 0xdf, 0xf1};
    const Bytes tag = {0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78};
    // Sixteen bytes whose second half repeats `tag`. The signed and the sealed check request both
    // carry all of them, so those two seeds differ in protection, not in content.
    const Bytes answer = {0xb0, 0xb0, 0xb0, 0xb0, 0xb0, 0xb0, 0xb0, 0xb0,
                          0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78};
    auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    // Takes its argument by value and transforms that copy in place, so `answer` stays in clear
    // for the disconnect seed below. DES works on blocks of 8 bytes and nothing is padded here, so
    // the input must be a multiple of 8: `answer` has 16, the PIN has 8.
    auto des = [&](Bytes data) {
        OpenSslDesEcb(sessionKey, data.data(), data.size(), true);
        return data;
    };

    // At 300 bytes the router info is the one value here that a single length byte could not
    // count.
    Write(folder, "login_request", key, noKey,
          RouterDatagram(KOV_LOGIN_REQ)
              .Add(ATTR_ROUTER_KEY, key.data(), key.size())
              .Add(ATTR_ROUTER_NAME, text("central"))
              .Add(ATTR_SERIAL, text("0012345"))
              .Add(ATTR_ROUTER_INFO, text(std::string(300, 'i')))
              .Digest(noKey));
    // The signature is made over the clear 16 bytes, so this seed needs no session key.
    const RsaBlock signature = router.SignType1(answer.data(), answer.size());
    Write(folder, "check_request_signed", key, noKey,
          RouterDatagram(KOV_CHECK_REQ)
              .Add(ATTR_SIGNED_CHALLENGE, signature.data(), signature.size())
              .Digest(noKey));
    Write(folder, "check_request_sealed", key, sessionKey,
          RouterDatagram(KOV_CHECK_REQ).Add(ATTR_SEALED_CHALLENGE, des(answer)).Digest(sessionKey));
    // The PIN fills exactly one DES block and also meets the longest length announced, 8.
    Write(folder, "auth_answer_new_pin", key, sessionKey,
          RouterDatagram(KOV_AUTH_CON)
              .Add(ATTR_SESSION_TAG, tag)
              .Add(ATTR_CODE, {5})
              .Add(ATTR_PIN, des(text("12345678")))
              .Add(ATTR_PIN_MIN_LENGTH, {4})
              .Add(ATTR_PIN_MAX_LENGTH, {8})
              .Add(ATTR_PIN_ALPHANUMERIC, {1})
              .Digest(sessionKey));
    Write(folder, "new_pin_confirmation", key, sessionKey,
          RouterDatagram(KOV_NEWPIN_CON)
              .Add(ATTR_SESSION_TAG, tag)
              .Add(ATTR_CODE, {0})
              .Digest(sessionKey));
    Write(folder, "next_code_confirmation", key, sessionKey,
          RouterDatagram(KOV_NEXTCODE_CON)
              .Add(ATTR_SESSION_TAG, tag)
              .Add(ATTR_CODE, {0})
              .Digest(sessionKey));
    Write(folder, "session_check", key, sessionKey,
          RouterDatagram(KOV_SESSION_CHECK).Add(ATTR_SESSION_TAG, tag).Digest(sessionKey));
    // The smallest seed: no attributes and no digest, just the 72 leading bytes and the bare
    // datagram.
    Write(folder, "poll", key, sessionKey, RouterDatagram(KOV_POLL_REQ));
    // The challenge is only the first 8 bytes of `answer`, in clear, as the tag half travels in
    // its own attribute. Attribute 45 is given as a bare number to exercise a tag the decoder does
    // not know.
    Write(folder, "disconnect_confirmation", key, sessionKey,
          RouterDatagram(KOV_DISCONNECT_CON)
              .Add(ATTR_CHALLENGE, answer.data(), 8)
              .Add(ATTR_SESSION_TAG, tag)
              .Add(45, text("unknown tag"))
              .Digest(sessionKey));
    Write(folder, "error_indication", key, sessionKey,
          RouterDatagram(KOV_ERROR_IND).Add(ATTR_CODE, {6}).Digest(sessionKey));
    return 0;
}
