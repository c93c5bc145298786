// The numbers of the login protocol as the router's side of the tests writes them: message types
// and attribute tags, kept apart from the client's own codec so that the tests stay independent.
#pragma once

#include <cstdint>

// Router to client (0x40..0x48) and client to router (0..7) message types.
enum : uint8_t {
    LOGIN_INIT = 0,
    LOGIN_RESP = 1,
    AUTH_REQ = 2,
    NEWPIN_REQ = 3,
    NEXTCODE_REQ = 4,
    SESSION_PROOF = 5,
    POLL_ACK = 6,
    DISCONNECT_REQ = 7,
    LOGIN_REQ = 0x40,
    CHECK_REQ = 0x41,
    AUTH_CON = 0x42,
    NEWPIN_CON = 0x43,
    NEXTCODE_CON = 0x44,
    SESSION_CHECK = 0x45,
    POLL_REQ = 0x46,
    DISCONNECT_CON = 0x47,
    ERROR_IND = 0x48,
};

// Attribute tags.
enum : uint8_t {
    TAG_USER_NAME = 0,
    TAG_PASSCODE = 1,
    TAG_CODE = 2,
    TAG_PIN = 3,
    TAG_CHALLENGE = 4,
    TAG_SESSION_TAG = 5,
    TAG_SESSION_KEY = 6,
    TAG_ROUTER_KEY = 7,
    TAG_DIGEST = 8,
    TAG_ROUTER_NAME = 9,
    TAG_SERIAL = 10,
    TAG_ROUTER_INFO = 11,
    TAG_PIN_MIN = 12,
    TAG_PIN_MAX = 13,
    TAG_PIN_ALPHANUMERIC = 14,
    TAG_SEALED_CHALLENGE = 15,
    TAG_SIGNED_CHALLENGE = 16,
    TAG_SEALED_CREDENTIALS = 32,
};
