// Writes the seed corpus of fuzz_session into the folder given: scripts of real dialogues, from
// the router's login request or the user's Login command to the session's end.
#include "session_script.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace session_script;

// One seed, step by step in the script language.
class Seed {
public:
    explicit Seed(uint8_t configuration) : m_bytes{configuration} {}

    Seed& Sends(Sender from, Message message, std::vector<uint8_t> operands,
                Digest digest = NO_DIGEST) {
        m_bytes.insert(m_bytes.end(), {ROUTER_SENDS, from, message});
        m_bytes.insert(m_bytes.end(), operands.begin(), operands.end());
        m_bytes.push_back(digest);
        return *this;
    }
    Seed& Step(uint8_t step, std::vector<uint8_t> operands = {}) {
        m_bytes.push_back(step);
        m_bytes.insert(m_bytes.end(), operands.begin(), operands.end());
        return *this;
    }
    Seed& Answer(uint8_t answer) { return Step(ANSWER, {answer}); }
    // OK in the login dialog with these credentials.
    Seed& Login(const std::string& user, const std::string& passcode) {
        Answer(ANSWER_FIRST);
        return Text(user).Text(passcode);
    }
    Seed& Pin(const std::string& pin) {
        Answer(ANSWER_FIRST);
        return Text(pin);
    }
    void Write(const std::string& folder, const char* name) const {
        std::ofstream(folder + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(m_bytes.data()),
                   static_cast<std::streamsize>(m_bytes.size()));
    }

private:
    // The script's text: a length, then each character as its distance from '0'.
    Seed& Text(const std::string& text) {
        m_bytes.push_back(static_cast<uint8_t>(text.size()));
        for (char c : text) {
            m_bytes.push_back(static_cast<uint8_t>(c - '0'));
        }
        return *this;
    }

    std::vector<uint8_t> m_bytes;
};

// A login request: router A's identity under key `key` (0 A, 1 B, 2 C), protocol version 1.
constexpr uint8_t IdentityA(uint8_t key = 0) {
    return static_cast<uint8_t>(0x10 | key);
}
constexpr uint8_t NEW_ROUTER = 0x10 | 0x04 | 0x08 | 1; // router B's key, another name and serial
constexpr uint8_t SIGNED_BY_A = 0;
constexpr uint8_t SIGNED_BY_B = 1;
constexpr uint8_t SEALED = 2;
constexpr uint8_t TAG = 0x71;

// Router A, trusted from the start, asks for a login and the user logs in.
Seed LoggedIn(uint8_t configuration = CENTRAL_SITE_BY_NUMBER | ROUTER_A_TRUSTED) {
    Seed seed(configuration);
    seed.Sends(ROUTER_A, LOGIN_REQUEST, {IdentityA()})
        .Sends(ROUTER_A, CHECK_REQUEST, {SIGNED_BY_A, TAG})
        .Login("alice", "1234567890")
        .Sends(ROUTER_A, AUTH_ANSWER, {0, 0, 0, 0}, DIGEST_SESSION_KEY);
    return seed;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];

    LoggedIn()
        .Sends(ROUTER_A, SESSION_CHECK, {0x33}, DIGEST_SESSION_KEY)
        .Sends(ROUTER_A, POLL, {}, DIGEST_SESSION_KEY)
        .Step(DISCONNECT_COMMAND)
        .Sends(ROUTER_A, DISCONNECT_CONFIRMATION, {SEALED, TAG}, DIGEST_SESSION_KEY)
        .Step(CLOSE)
        .Write(folder, "trusted_router_session");

    Seed(CENTRAL_SITE_BY_NUMBER)
        .Sends(ROUTER_B, LOGIN_REQUEST, {NEW_ROUTER})
        .Answer(ANSWER_FIRST) // trust it
        .Sends(ROUTER_B, CHECK_REQUEST, {SIGNED_BY_B, TAG})
        .Login("bob", "9999")
        .Sends(ROUTER_B, AUTH_ANSWER, {1, 0, 0, 0}, DIGEST_SESSION_KEY)
        .Answer(ANSWER_FIRST) // access denied: OK
        .Login("bob", "4444")
        .Sends(ROUTER_B, AUTH_ANSWER, {0, 0, 0, 0}, DIGEST_SESSION_KEY)
        .Step(CLOSE)
        .Answer(ANSWER_FIRST) // yes, quit
        .Sends(ROUTER_B, DISCONNECT_CONFIRMATION, {SIGNED_BY_B, TAG}, DIGEST_SESSION_KEY)
        .Step(POSTED)
        .Write(folder, "new_router_retry_and_quit");

    Seed(CENTRAL_SITE_BY_NUMBER | ROUTER_A_TRUSTED)
        .Sends(ROUTER_A, LOGIN_REQUEST, {IdentityA()})
        .Sends(ROUTER_A, CHECK_REQUEST, {SIGNED_BY_A, TAG})
        .Login("carol", "1111")
        .Sends(ROUTER_A, AUTH_ANSWER, {4, 4, 8, 0}, DIGEST_SESSION_KEY)
        .Pin("4321")
        .Sends(ROUTER_A, NEW_PIN_ANSWER, {0}, DIGEST_SESSION_KEY)
        .Login("carol", "4321777777")
        .Sends(ROUTER_A, AUTH_ANSWER, {0, 0, 0, 0}, DIGEST_SESSION_KEY)
        .Write(folder, "new_pin_chosen");

    Seed(CENTRAL_SITE_BY_NUMBER | ROUTER_A_TRUSTED)
        .Sends(ROUTER_A, LOGIN_REQUEST, {IdentityA()})
        .Sends(ROUTER_A, CHECK_REQUEST, {SEALED, TAG})
        .Login("dave", "2222")
        .Sends(ROUTER_A, AUTH_ANSWER, {5, 4, 8, 1}, DIGEST_SESSION_KEY)
        .Answer(ANSWER_FIRST) // the router makes the PIN
        .Answer(ANSWER_FIRST) // shown to the end
        .Sends(ROUTER_A, NEW_PIN_ANSWER, {2}, DIGEST_SESSION_KEY)
        .Login("dave", "123456")
        .Sends(ROUTER_A, NEXT_CODE_ANSWER, {0}, DIGEST_SESSION_KEY)
        .Write(folder, "new_pin_assigned_next_code");

    Seed(ROUTER_A_TRUSTED) // the central site by name
        .Step(LOGIN_COMMAND)
        .Login("erin", "5555")
        .Step(LOOKUP_ANSWER, {1})
        .Sends(CENTRAL_SITE, LOGIN_REQUEST, {IdentityA()})
        .Answer(ANSWER_FIRST) // its address is new: trust it
        .Sends(CENTRAL_SITE, CHECK_REQUEST, {SIGNED_BY_A, TAG})
        .Sends(CENTRAL_SITE, AUTH_ANSWER, {0, 0, 0, 0}, DIGEST_SESSION_KEY)
        .Write(folder, "login_command_central_site_by_name");

    Seed(CENTRAL_SITE_BY_NUMBER | ROUTER_A_TRUSTED)
        .Sends(ROUTER_A, LOGIN_REQUEST, {IdentityA()})
        .Sends(ROUTER_A, CHECK_REQUEST, {SIGNED_BY_A, TAG})
        .Sends(ROUTER_A, ERROR_INDICATION, {6}) // under the login dialog
        .Answer(ANSWER_FIRST)                   // the box
        .Step(POSTED)                           // the dialog's abort
        .Sends(ROUTER_A, DISCONNECT_CONFIRMATION, {SIGNED_BY_A, TAG})
        .Write(folder, "error_indication_under_the_prompt");

    Seed(CENTRAL_SITE_BY_NUMBER | ROUTER_A_TRUSTED)
        .Sends(ROUTER_A, LOGIN_REQUEST, {IdentityA()})
        .Step(TICK, {15})
        .Step(TICK, {6})
        .Answer(ANSWER_FIRST) // not responding
        .Write(folder, "router_falls_silent");

    LoggedIn()
        .Step(CLOSE)
        .Answer(ANSWER_FIRST) // yes, quit
        .Sends(ROUTER_A, POLL, {}, DIGEST_SESSION_KEY)
        .Step(TICK, {5})
        .Step(POSTED)
        .Write(folder, "quit_crossed_by_a_poll");

    Seed(CENTRAL_SITE_BY_NUMBER | ROUTER_A_TRUSTED)
        .Sends(ROUTER_A, LOGIN_REQUEST, {IdentityA()})
        .Sends(ROUTER_A, LOGIN_REQUEST, {IdentityA(2)}) // another key: the question
        .Sends(ROUTER_A, LOGIN_REQUEST, {IdentityA(1)}) // under it: refused as busy
        .Sends(STRANGER, POLL, {})
        .Answer(ANSWER_SECOND) // not trusted
        .Step(LOGIN_COMMAND)
        .Sends(ROUTER_B, LOGIN_REQUEST, {NEW_ROUTER}) // under the login dialog: busy
        .Answer(ANSWER_SECOND)                        // Cancel
        .Write(folder, "requests_under_a_question");
    return 0;
}
