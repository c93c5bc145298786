// The language of fuzz_session's inputs, shared with make_session_corpus, which writes its seeds.
// An input is a configuration byte and then steps: an opcode byte (taken modulo STEP_COUNT) and
// its operands. Whatever is read past the end of the input reads as zero.
#pragma once

#include <cstdint>

namespace session_script {

// The configuration byte.
constexpr uint8_t CENTRAL_SITE_BY_NUMBER = 0x01; // "10.0.0.9"; else the name "central.test"
constexpr uint8_t ROUTER_A_TRUSTED = 0x02;       // the router list holds router A from the start

enum Step : uint8_t {
    ROUTER_SENDS,       // sender, message, the message's operands, digest
    RAW_DATAGRAM,       // sender, length, the bytes (never a login request)
    TICK,               // count: that many one-second ticks of every armed timer
    LOGIN_COMMAND,      // the Login command (tray menu, kovlogin> login)
    DISCONNECT_COMMAND, // the Disconnect command, offered only while authenticated
    CLOSE,              // Exit or the window's close box
    PORT_CHANGE,        // the configuration changes the listen port
    LOOKUP_ANSWER,      // found (odd) or not: the answer to the host name lookup under way
    POSTED,             // the event loop handles what was posted (WM_CLOSE, the dialog's abort)
    NETWORK_DOWN,       // from now on sends fail (odd operand) or work again (even)
    ANSWER,             // the user's answer to the box or dialog up (see Answer below)
    STEP_COUNT
};

// Senders: routers A, B and C each at an address and port of its own, and the central site at
// the listen port. Taken modulo SENDER_COUNT.
enum Sender : uint8_t { ROUTER_A, ROUTER_B, STRANGER, CENTRAL_SITE, SENDER_COUNT };

// What ROUTER_SENDS sends, taken modulo MESSAGE_COUNT, with its operands:
enum Message : uint8_t {
    LOGIN_REQUEST,    // identity: bits 0-1 the key (A, B, C, all zero), bit 2 name,
                      // bit 3 serial number (each A's or another), bits 4-5 the version
    CHECK_REQUEST,    // form: bits 0-1 signed by A, signed by B, sealed, clear; bit 2 a wrong
                      // challenge; then the tag byte
    AUTH_ANSWER,      // code, then PIN rules (min, max, letters)
    NEXT_CODE_ANSWER, // code
    NEW_PIN_ANSWER,   // code
    SESSION_CHECK,    // tag byte
    POLL,             //
    DISCONNECT_CONFIRMATION, // form as CHECK_REQUEST; bit 3 answers the busy refusal
    ERROR_INDICATION,        // code
    MESSAGE_COUNT
};

// The last operand of every ROUTER_SENDS, modulo 3: no digest, a digest keyed with no key, a
// digest keyed with the session key the router learnt from the client.
enum Digest : uint8_t { NO_DIGEST, DIGEST_NO_KEY, DIGEST_SESSION_KEY };

// ANSWER's operands by what is up.
//   message box:            0 Yes/OK, else No
//   login dialog:           0 OK (then user name and passcode: a length byte and the
//                           characters each), 1 Cancel, 2 Disconnect
//   new PIN dialog:         0 OK (then the PIN: length and characters), else Cancel
//   PIN mode dialog:        0 generate, 1 enter, else Cancel
//   assigned PIN dialog:    0 shown to the end, else Cancel
enum Answer : uint8_t { ANSWER_FIRST = 0, ANSWER_SECOND = 1, ANSWER_THIRD = 2 };

} // namespace session_script
