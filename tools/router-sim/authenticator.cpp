/*
 * Decides how the simulated router answers a passcode, a token code or a new PIN, from the user's
 * record, the clock and the PIN rules. The checks change nothing; only ChangePin and Resynchronise
 * write to the user table, and they clear the states that AnswerForRightPasscode reports.
 */
#include "authenticator.h"

#include "sim_crypto.h"

#include <algorithm>
#include <cctype>

Authenticator::Authenticator(UserTable& users, const Clock& clock, PinRules rules)
    : m_users(users), m_clock(clock), m_rules(rules) {}

PasscodeVerdict Authenticator::CheckPasscode(const std::string& userName,
                                             const std::string& passcode) const {
    const SimUser* user = m_users.Find(userName);
    if (user == nullptr) {
        return {false, std::nullopt, "unknown user"};
    }
    int64_t now = CurrentStep();
    // The step before is accepted too, so a code typed just before the step changes still works.
    // The step that matched is returned with the verdict.
    for (int64_t step : {now, now - 1}) {
        // PIN and token code are joined without a separator, the PIN first.
        if (passcode == user->pin + TokenCode(user->seed, step)) {
            return {true, step, "passcode ok"};
        }
    }
    return {false, std::nullopt, "passcode wrong"};
}

bool Authenticator::CheckTokenCode(const std::string& userName, const std::string& code,
                                   int64_t step) const {
    const SimUser* user = m_users.Find(userName);
    return user != nullptr && code == TokenCode(user->seed, step);
}

int Authenticator::AnswerForRightPasscode(const std::string& userName) const {
    const SimUser* user = m_users.Find(userName);
    // A pending new PIN comes before a token out of step. An unknown user counts as having neither
    // and gets ANSWER_PASSED, so the passcode has to be checked first.
    switch (user == nullptr ? NewPinMode::NONE : user->newPin) {
    case NewPinMode::SERVER:
        return ANSWER_NEW_PIN_SERVER;
    case NewPinMode::USER:
        return ANSWER_NEW_PIN_USER;
    case NewPinMode::SELECT:
        return ANSWER_NEW_PIN_SELECT;
    case NewPinMode::NONE:
        break;
    }
    return user != nullptr && user->outOfStep ? ANSWER_NEXT_CODE : ANSWER_PASSED;
}

std::string Authenticator::CheckNewPin(const std::string& pin) const {
    int length = static_cast<int>(pin.size());
    if (length < m_rules.minLength || length > m_rules.maxLength) {
        return "PIN length " + std::to_string(length) + " outside " +
               std::to_string(m_rules.minLength) + " to " + std::to_string(m_rules.maxLength);
    }
    // Takes an unsigned char because isdigit and isalpha are undefined for negative values.
    auto allowed = [this](unsigned char c) {
        return std::isdigit(c) || (m_rules.alphanumeric && std::isalpha(c));
    };
    if (!std::all_of(pin.begin(), pin.end(), allowed)) {
        return m_rules.alphanumeric ? "PIN holds characters other than letters and digits"
                                    : "PIN holds characters other than digits";
    }
    return "";
}

std::string Authenticator::GeneratePin() const {
    // Six digits unless the rules forbid it: limits 4 to 12 give 6, a minimum of 7 gives 7 and a
    // maximum of 4 gives 4. The lower limit is held at or below the upper one, as clamp requires.
    int upper = std::clamp(m_rules.maxLength, 1, 8);
    int lower = std::clamp(m_rules.minLength, 1, upper);
    int length = std::clamp(6, lower, upper);
    Bytes random = RandomBytes(static_cast<size_t>(length));
    std::string pin;
    for (char c : random) {
        // Without the cast a negative char would give a negative remainder and a character below
        // '0'.
        pin.push_back(static_cast<char>('0' + static_cast<unsigned char>(c) % 10));
    }
    return pin;
}

void Authenticator::ChangePin(const std::string& userName, const std::string& pin) {
    if (SimUser* user = m_users.Find(userName)) {
        // Stored as given, without applying the rules; CheckNewPin does that. An unknown user is
        // ignored.
        user->pin = pin;
        user->newPin = NewPinMode::NONE;
    }
}

void Authenticator::Resynchronise(const std::string& userName) {
    if (SimUser* user = m_users.Find(userName)) {
        user->outOfStep = false;
    }
}
