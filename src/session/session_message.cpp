#include "session/session_message.h"

#include "session/attribute_protection.h"

#include <cstring>

namespace {

constexpr AttributeInfo Row(size_t offset, size_t fieldSize, bool zeroTerminated) {
    return {offset, static_cast<unsigned int>(fieldSize - (zeroTerminated ? 1 : 0)),
            zeroTerminated};
}

constexpr uint32_t Bit(int tag) {
    return uint32_t(1) << tag;
}

unsigned int TextLength(const char* text, size_t fieldSize) {
    return static_cast<unsigned int>(strnlen(text, fieldSize - 1));
}

unsigned char* PutText(unsigned char* position, int tag, const char* text, size_t fieldSize) {
    return PutAttribute(position, tag, text, TextLength(text, fieldSize));
}

// Enciphered text: the PIN of a new PIN request, the token code of a next code request.
unsigned char* PutEnciphered(unsigned char* position, int tag, const char* text, size_t fieldSize,
                             const unsigned char key[8]) {
    unsigned char enciphered[72];
    unsigned int length =
        EncipherText(text, static_cast<unsigned int>(fieldSize - 1), key, enciphered);
    return PutAttribute(position, tag, enciphered, length);
}

// Attribute bodies of the client's messages; nullptr when the credentials cannot be sealed.
unsigned char* PutAttributes(const SessionMessage& msg, unsigned char* position) {
    switch (msg.m_nType) {
    case KOV_LOGIN_INIT:
        return PutText(position, ATTR_USER_NAME, msg.m_szUserName, sizeof msg.m_szUserName);
    case KOV_LOGIN_RESP:
        return PutAttribute(position, ATTR_CHALLENGE, msg.m_abChallenge, 8);
    case KOV_AUTH_REQ: {
        unsigned char sealed[KOV_SEALED_LENGTH];
        if (!SealCredentials(msg, sealed)) {
            return nullptr;
        }
        position = PutText(position, ATTR_USER_NAME, msg.m_szUserName, sizeof msg.m_szUserName);
        return PutAttribute(position, ATTR_SEALED_CREDENTIALS, sealed, sizeof sealed);
    }
    case KOV_NEWPIN_REQ:
        position = PutAttribute(position, ATTR_SESSION_TAG, msg.m_abSessionTag, 8);
        return PutEnciphered(position, ATTR_PIN, msg.m_szPin, sizeof msg.m_szPin,
                             msg.m_abSessionKey);
    case KOV_NEXTCODE_REQ:
        position = PutAttribute(position, ATTR_SESSION_TAG, msg.m_abSessionTag, 8);
        return PutEnciphered(position, ATTR_PASSCODE, msg.m_szPasscode, sizeof msg.m_szPasscode,
                             msg.m_abSessionKey);
    case KOV_SESSION_PROOF: {
        unsigned char proof[16];
        MakeSessionProof(msg, proof);
        position = PutAttribute(position, ATTR_CHALLENGE, proof, 8);
        return PutAttribute(position, ATTR_SESSION_TAG, proof + 8, 8);
    }
    case KOV_POLL_ACK:
        return position;
    case KOV_DISCONNECT_REQ:
        position = PutAttribute(position, ATTR_CHALLENGE, msg.m_abChallenge, 8);
        return PutAttribute(position, ATTR_CODE, &msg.m_nCode, 1);
    default:
        return position; // the header alone
    }
}

} // namespace

#define KOV_TEXT(field) Row(offsetof(SessionMessage, field), sizeof SessionMessage::field, true)
#define KOV_BYTES(field) Row(offsetof(SessionMessage, field), sizeof SessionMessage::field, false)

// The sealed challenge fills challenge and session tag as one area.
static_assert(offsetof(SessionMessage, m_abSessionTag) ==
              offsetof(SessionMessage, m_abChallenge) + sizeof SessionMessage::m_abChallenge);

constexpr AttributeInfo g_attributeTable[KOV_ATTRIBUTE_TAGS] = {
    KOV_TEXT(m_szUserName),                                  // 0
    KOV_TEXT(m_szPasscode),                                  // 1
    KOV_BYTES(m_nCode),                                      // 2
    KOV_TEXT(m_szPin),                                       // 3
    KOV_BYTES(m_abChallenge),                                // 4
    KOV_BYTES(m_abSessionTag),                               // 5
    KOV_BYTES(m_abSessionKey),                               // 6
    KOV_BYTES(m_abRouterKey),                                // 7
    KOV_BYTES(m_abBlock),                                    // 8 keyed digest
    KOV_TEXT(m_szRouterName),                                // 9
    KOV_TEXT(m_szSerial),                                    // 10
    KOV_TEXT(m_szRouterInfo),                                // 11
    KOV_BYTES(m_nPinMinLength),                              // 12
    KOV_BYTES(m_nPinMaxLength),                              // 13
    KOV_BYTES(m_nPinAlphanumeric),                           // 14
    Row(offsetof(SessionMessage, m_abChallenge), 16, false), // 15 sealed challenge
    KOV_BYTES(m_abBlock),                                    // 16 signed challenge
};

#undef KOV_TEXT
#undef KOV_BYTES

// The longest values of the wire format, as the field sizes give them.
static_assert(g_attributeTable[ATTR_USER_NAME].maxLength == 64);
static_assert(g_attributeTable[ATTR_PIN].maxLength == 10);
static_assert(g_attributeTable[ATTR_ROUTER_NAME].maxLength == 63);
static_assert(g_attributeTable[ATTR_SERIAL].maxLength == 11);
static_assert(g_attributeTable[ATTR_ROUTER_INFO].maxLength == 128);
static_assert(g_attributeTable[ATTR_DIGEST].maxLength == 150);

unsigned char* PutAttribute(unsigned char* position, int tag, const void* value,
                            unsigned int length) {
    position[0] = static_cast<unsigned char>(tag);
    position[1] = static_cast<unsigned char>(length);
    if (length > 0) {
        std::memcpy(position + 2, value, length);
    }
    return position + 2 + length;
}

int EncodeMessage(const SessionMessage* msg, unsigned char buffer[KOV_MAX_DATAGRAM]) {
    buffer[0] = msg->m_nType;
    buffer[1] = KOV_PROTOCOL_VERSION;
    buffer[2] = KOV_SEND_HEADER_BYTE2;
    buffer[3] = msg->m_nSequence;
    const unsigned char* end = PutAttributes(*msg, buffer + 4);
    if (end == nullptr) {
        return -1;
    }
    return static_cast<int>(end - buffer);
}

int DecodeMessage(SessionMessage* msg, const unsigned char* data, int length,
                  const unsigned char routerKey[64], const unsigned char sessionKey[8]) {
    if (length < 4) {
        return -1;
    }
    msg->m_nType = data[0];
    if (msg->m_nType < KOV_LOGIN_REQ || msg->m_nType > KOV_ERROR_IND) {
        return -1;
    }
    msg->m_nVersion = data[1];
    msg->m_nHeaderByte2 = data[2];
    msg->m_nSequence = data[3];
    msg->m_dwPresent = 0;

    // Behind the header the attributes run to the end of the datagram, each in one of two forms
    // (byte offsets from the tag):
    //
    //   0     1     2
    //   +-----+-----+-------------------+
    //   | tag | len | value: len bytes  |                    len 0 to 254
    //   +-----+-----+-------------------+
    //
    //   0     1      2      3      4
    //   +-----+------+------+------+-------------------+
    //   | tag | 0xff | len  | len  | value: len bytes  |     len 0 to 65535
    //   |     |      | high | low  |                   |
    //   +-----+------+------+------+-------------------+
    //
    // A walk that runs out of datagram just stops; what was decoded stands.
    const auto size = static_cast<unsigned int>(length);
    // The digest that may follow shares m_abBlock with the signed challenge: the challenge is
    // opened from the datagram itself, or a digested signed answer would never authenticate.
    const unsigned char* signedChallenge = nullptr;
    unsigned int signedLength = 0;
    unsigned int position = 4;
    while (size - position >= 2) {
        const unsigned int tagPosition = position;
        const int tag = data[position];
        unsigned int valueLength = data[position + 1];
        position += 2;
        if (valueLength == 0xff) {
            if (size - position < 2) {
                break;
            }
            valueLength = unsigned(data[position]) << 8 | data[position + 1];
            position += 2;
        }
        if (valueLength > size - position) {
            break;
        }
        const unsigned char* value = data + position;
        position += valueLength;
        if (tag >= KOV_ATTRIBUTE_TAGS) {
            continue;
        }

        // An over-long value is taken as empty, so that nothing is written past its field.
        const AttributeInfo& info = g_attributeTable[tag];
        const unsigned int copied = valueLength <= info.maxLength ? valueLength : 0;
        auto* field = reinterpret_cast<unsigned char*>(msg) + info.offset;
        if (copied > 0) {
            std::memcpy(field, value, copied);
        }
        if (info.zeroTerminated) {
            field[copied] = 0;
        }
        msg->m_dwPresent |= Bit(tag);

        if (tag == ATTR_DIGEST) {
            if (!DigestMatches(data, tagPosition, msg->m_abBlock, copied, sessionKey)) {
                return -1;
            }
            break; // whatever follows the digest is not covered by it
        }
        if (tag == ATTR_SIGNED_CHALLENGE) {
            signedChallenge = value;
            signedLength = copied;
        }
    }

    OpenReceivedAttributes(*msg, signedChallenge, signedLength, routerKey, sessionKey);
    return 0;
}
