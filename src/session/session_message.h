// The message record of the login protocol and its wire codec: a 4-byte header (type, version,
// second byte, sequence) followed by tag-length-value attributes, one UDP datagram each.
#pragma once

#include <cstddef>
#include <cstdint>

// Client to router.
constexpr uint8_t KOV_LOGIN_INIT = 0x00;
constexpr uint8_t KOV_LOGIN_RESP = 0x01;
constexpr uint8_t KOV_AUTH_REQ = 0x02;
constexpr uint8_t KOV_NEWPIN_REQ = 0x03;
constexpr uint8_t KOV_NEXTCODE_REQ = 0x04;
constexpr uint8_t KOV_SESSION_PROOF = 0x05;
constexpr uint8_t KOV_POLL_ACK = 0x06;
constexpr uint8_t KOV_DISCONNECT_REQ = 0x07;

// Router to client; the decoder lets no other type through.
constexpr uint8_t KOV_LOGIN_REQ = 0x40;
constexpr uint8_t KOV_CHECK_REQ = 0x41;
constexpr uint8_t KOV_AUTH_CON = 0x42;
constexpr uint8_t KOV_NEWPIN_CON = 0x43;
constexpr uint8_t KOV_NEXTCODE_CON = 0x44;
constexpr uint8_t KOV_SESSION_CHECK = 0x45;
constexpr uint8_t KOV_POLL_REQ = 0x46;
constexpr uint8_t KOV_DISCONNECT_CON = 0x47;
constexpr uint8_t KOV_ERROR_IND = 0x48;

// In m_nType of a reply being built: nothing is to be sent.
constexpr uint8_t MSG_NONE = 0x59;

// Attribute tags.
constexpr int ATTR_USER_NAME = 0;
constexpr int ATTR_PASSCODE = 1;
constexpr int ATTR_CODE = 2;
constexpr int ATTR_PIN = 3;
constexpr int ATTR_CHALLENGE = 4;
constexpr int ATTR_SESSION_TAG = 5;
constexpr int ATTR_SESSION_KEY = 6;
constexpr int ATTR_ROUTER_KEY = 7;
constexpr int ATTR_DIGEST = 8;
constexpr int ATTR_ROUTER_NAME = 9;
constexpr int ATTR_SERIAL = 10;
constexpr int ATTR_ROUTER_INFO = 11;
constexpr int ATTR_PIN_MIN_LENGTH = 12;
constexpr int ATTR_PIN_MAX_LENGTH = 13;
constexpr int ATTR_PIN_ALPHANUMERIC = 14;
constexpr int ATTR_SEALED_CHALLENGE = 15;
constexpr int ATTR_SIGNED_CHALLENGE = 16;
constexpr int ATTR_SEALED_CREDENTIALS = 32; // sent only, never decoded

constexpr int KOV_ATTRIBUTE_TAGS = 17; // tags 0 to 16 are decoded; higher ones are skipped
constexpr unsigned int KOV_MAX_DATAGRAM = 1024;

// One message, decoded from or encoded into a datagram. Plain bytes: ClearMessage zeroes it whole.
// Texts are zero-terminated single-byte text.
struct SessionMessage {
    uint8_t m_nType;    // header byte 0; MSG_NONE in a reply that is not to be sent
    uint8_t m_nVersion; // header byte 1 as received; the encoder always writes 1
    uint8_t m_nHeaderByte2;
    uint8_t m_nSequence;  // header byte 3: as received, or what the encoder writes
    uint32_t m_dwPresent; // bit n: attribute n was decoded
    char m_szUserName[65];
    char m_szPasscode[33];
    int8_t m_nCode;
    char m_szPin[11];
    int8_t m_nPinMinLength;
    int8_t m_nPinMaxLength;
    int8_t m_nPinAlphanumeric;
    unsigned char m_abChallenge[8];
    unsigned char m_abSessionTag[8]; // right behind the challenge: the sealed challenge fills both
    unsigned char m_abSessionKey[8];
    unsigned char m_abRouterKey[64];
    char m_szSerial[12];
    char m_szRouterName[64];
    char m_szRouterInfo[129];
    unsigned char m_abBlock[150]; // the keyed digest or the signed challenge
};

// The longest user name, passcode and PIN the record holds: its field less the terminating zero.
// What the user types is refused beyond these, so that nothing is cut on the way to the router.
constexpr size_t KOV_MAX_USER_NAME = sizeof SessionMessage::m_szUserName - 1;
constexpr size_t KOV_MAX_PASSCODE = sizeof SessionMessage::m_szPasscode - 1;
constexpr size_t KOV_MAX_PIN = sizeof SessionMessage::m_szPin - 1;

// How the decoder stores one attribute: where in the record, at most how many value bytes, and
// whether a zero is written behind them.
struct AttributeInfo {
    size_t offset;
    unsigned int maxLength;
    bool zeroTerminated;
};

// The rows for tags 0 to 16. Constant, and checked against the record's fields when compiled.
extern const AttributeInfo g_attributeTable[KOV_ATTRIBUTE_TAGS];

// Bytes 1 and 2 of every datagram the client sends.
constexpr uint8_t KOV_PROTOCOL_VERSION = 1;
constexpr uint8_t KOV_SEND_HEADER_BYTE2 = 1;

// Writes tag, one-byte length and value at `position` (length at most 254); returns the position
// behind the value.
unsigned char* PutAttribute(unsigned char* position, int tag, const void* value,
                            unsigned int length);

// Writes the datagram for the record into `buffer` (KOV_MAX_DATAGRAM bytes) and returns its
// length. The header is the record's type, version 1, 1 and the record's sequence number; the
// caller numbers its datagrams. Uses the record's session key and tag, and for an authentication
// request its router key. Returns -1, writing no datagram, when the credentials of an
// authentication request cannot be sealed (a passcode of more than 24 characters, or a router key
// that refuses the block): the caller sends nothing.
int EncodeMessage(const SessionMessage* msg, unsigned char buffer[KOV_MAX_DATAGRAM]);

// Parses a received datagram into the record: 0 when it is valid, -1 when it is shorter than 4
// bytes, of a type outside 0x40 to 0x48, or fails its keyed digest. Fields of absent attributes
// keep what they held; a failed datagram may have written some. The keys are the session's.
int DecodeMessage(SessionMessage* msg, const unsigned char* data, int length,
                  const unsigned char routerKey[64], const unsigned char sessionKey[8]);
