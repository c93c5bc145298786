// What a real router decides about a user's answers: whether PIN and token code are right, which
// answer code a right passcode earns, whether a new PIN keeps the rules.
#pragma once

#include "token_code.h"
#include "user_table.h"

#include <cstdint>
#include <optional>
#include <string>

struct PinRules {
    int minLength = 4;
    int maxLength = 8;
    bool alphanumeric = false;
};

// Answer codes of the authentication and next-code answers.
enum AnswerCode : int {
    ANSWER_PASSED = 0,
    ANSWER_DENIED = 1,
    ANSWER_NEXT_CODE = 2,
    ANSWER_NEW_PIN_SERVER = 3,
    ANSWER_NEW_PIN_USER = 4,
    ANSWER_NEW_PIN_SELECT = 5,
};

struct PasscodeVerdict {
    bool ok = false;
    std::optional<int64_t> step; // the token step whose code matched
    std::string reason;          // "unknown user", "passcode wrong" or "passcode ok"
};

class Authenticator {
public:
    Authenticator(UserTable& users, const Clock& clock, PinRules rules);

    // The user's PIN followed by the token code of the current step or of the one before it (a
    // code read just as it changed still counts).
    PasscodeVerdict CheckPasscode(const std::string& userName, const std::string& passcode) const;

    // The code of exactly the given step, without the PIN.
    bool CheckTokenCode(const std::string& userName, const std::string& code, int64_t step) const;

    // The answer for a right passcode: a due new PIN (3, 4, 5), a drifted token (2), or 0.
    int AnswerForRightPasscode(const std::string& userName) const;

    // Empty when the PIN keeps the rules, else what it breaks.
    std::string CheckNewPin(const std::string& pin) const;

    // Digits only, within the rules and at most 8 long: the router sends it in one DES block.
    std::string GeneratePin() const;

    // The user has a new PIN now: no new PIN is due any more.
    void ChangePin(const std::string& userName, const std::string& pin);
    // The drifted token has shown its next code: the router is in step with it again.
    void Resynchronise(const std::string& userName);

    int64_t CurrentStep() const { return TokenStep(m_clock.Now()); }
    const PinRules& Rules() const { return m_rules; }

private:
    UserTable& m_users;
    const Clock& m_clock;
    PinRules m_rules;
};
