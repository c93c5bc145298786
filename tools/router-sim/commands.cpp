/*
 * Turns script text into steps, and steps into calls on a Router. ParseSteps yields only steps
 * with at least one word, and RunRouterCommand relies on that when it picks a branch by the first
 * word. Arguments are checked before the router is touched, so a BAD result leaves it as it was. A
 * verb it does not know is handed back to the caller without an error text.
 */
#include "commands.h"

#include <map>
#include <sstream>

namespace {

// A code travels as one byte, so its signed and its unsigned reading are both accepted: -1 and 255
// end up as the same byte 0xFF.
constexpr int CODE_LOW = -128;
constexpr int CODE_HIGH = 255;

// Skips fromWord words and returns the remainder with its inner blanks. "set name North  Gate"
// with fromWord 2 gives "North  Gate"; joining step.words instead would lose the double blank.
std::string RestOfLine(const Step& step, size_t fromWord) {
    std::istringstream in(step.text);
    std::string word;
    for (size_t i = 0; i < fromWord && in >> word; ++i) {
    }
    std::string rest;
    std::getline(in >> std::ws, rest);
    return rest;
}

// Writes straight into the object that router.Identity() refers to, so the change outlives this
// call. A failure changes nothing.
bool SetIdentity(Router& router, const Step& step, std::string* error) {
    const std::vector<std::string>& words = step.words;
    if (words.size() < 3) {
        *error = "set needs a field and a value: set name|serial|info TEXT, set version N";
        return false;
    }
    RouterIdentity& identity = router.Identity();
    if (words[1] == "version") {
        if (!ParseNumber(words[2], 0, 255, &identity.protocolVersion)) {
            *error = "the protocol version is a number from 0 to 255";
            return false;
        }
        return true;
    }
    // The map picks the destination, so one assignment serves all three texts. It points into this
    // router's identity and therefore must not become static.
    std::map<std::string, std::string*> texts = {
        {"name", &identity.name}, {"serial", &identity.serial}, {"info", &identity.info}};
    auto field = texts.find(words[1]);
    if (field == texts.end()) {
        *error = "set knows name, serial, info and version";
        return false;
    }
    *field->second = RestOfLine(step, 2);
    return true;
}

} // namespace

// *value is written only on success, so a caller's default survives a failure. The range includes
// both ends.
bool ParseNumber(const std::string& text, int low, int high, int* value) {
    try {
        size_t used = 0;
        int number = std::stoi(text, &used);
        // stoi stops at the first character it cannot use: for "12x" it returns 12 with used at 2,
        // and the comparison with the size 3 refuses the text.
        if (used != text.size() || number < low || number > high) {
            return false;
        }
        *value = number;
        return true;
    } catch (const std::logic_error&) {
        // No number at all (std::invalid_argument) and one too large for int (std::out_of_range)
        // both derive from std::logic_error.
        return false;
    }
}

// Steps are numbered through the whole script, not per line: "login; poll" followed by a line
// "check" gives 1, 2 and 3.
std::vector<Step> ParseSteps(const std::string& script) {
    std::vector<Step> steps;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        // Without a '#', find returns npos and substr keeps the whole line. The comment is cut
        // before the split at ';', so a ';' inside a comment starts no command.
        line = line.substr(0, line.find('#'));
        std::istringstream commands(line);
        for (std::string command; std::getline(commands, command, ';');) {
            Step step;
            std::istringstream words(command);
            for (std::string word; words >> word;) {
                step.words.push_back(word);
            }
            // Empty lines and the gap in ";;" make no step and use up no number. This also ensures
            // that the trimming below finds a character.
            if (step.words.empty()) {
                continue;
            }
            // '\r' is trimmed too, so that a script with CRLF line ends leaves none in the text.
            size_t first = command.find_first_not_of(" \t\r");
            size_t last = command.find_last_not_of(" \t\r");
            step.text = command.substr(first, last - first + 1);
            step.number = static_cast<int>(steps.size()) + 1;
            steps.push_back(step);
        }
    }
    return steps;
}

CommandResult RunRouterCommand(Router& router, const Step& step, std::string* error) {
    const std::vector<std::string>& words = step.words;
    const std::string& verb = words[0];
    int number = 0;
    // Exactly one argument is allowed; a missing and a surplus word get the same message. On true
    // the code is in number, which the lambda shares with the branches below.
    auto numberArgument = [&](const char* what) {
        if (words.size() == 2 && ParseNumber(words[1], CODE_LOW, CODE_HIGH, &number)) {
            return true;
        }
        *error = verb + " needs " + what + ", a number from -128 to 255";
        return false;
    };
    // Verbs that send an answer at once, with the message type of each. "answer" is not among
    // them, because it only stores a code for a later request.
    static const std::map<std::string, uint8_t> answers = {
        {"auth", KOV_AUTH_CON}, {"nextcode", KOV_NEXTCODE_CON}, {"newpin", KOV_NEWPIN_CON}};
    if (verb == "login") {
        router.SendLoginRequest();
    } else if (verb == "challenge") {
        router.SendCheckRequest();
    } else if (answers.count(verb) != 0) {
        if (!numberArgument("a code")) {
            return CommandResult::BAD;
        }
        router.SendAnswer(answers.at(verb), number);
    } else if (verb == "answer") {
        if (!numberArgument("a code")) {
            return CommandResult::BAD;
        }
        router.SetNextAnswer(number);
    } else if (verb == "check") {
        router.SendSessionCheck();
    } else if (verb == "poll") {
        router.SendPoll();
    } else if (verb == "error") {
        if (!numberArgument("an error type")) {
            return CommandResult::BAD;
        }
        router.SendErrorIndication(number);
    } else if (verb == "confirm") {
        router.SendDisconnectConfirmation();
    } else if (verb == "form") {
        ChallengeForm form;
        if (words.size() != 2 || !ParseForm(words[1], &form)) {
            *error = "form is signed, sealed or clear";
            return CommandResult::BAD;
        }
        router.SetForm(form);
    } else if (verb == "digest") {
        static const std::map<std::string, DigestMode> modes = {
            {"on", DigestMode::ON}, {"off", DigestMode::OFF}, {"wrong", DigestMode::WRONG}};
        // The count is tested before the lookup below, where at would throw for an unknown word.
        if (words.size() != 2 || modes.count(words[1]) == 0) {
            *error = "digest is on, off or wrong";
            return CommandResult::BAD;
        }
        router.SetDigest(modes.at(words[1]));
    } else if (verb == "wrong-challenge") {
        router.SpoilNextChallenge();
    } else if (verb == "silent" || verb == "resume") {
        // The verb itself is the argument: "silent" passes true, "resume" false.
        router.SetSilent(verb == "silent");
    } else if (verb == "set") {
        if (!SetIdentity(router, step, error)) {
            return CommandResult::BAD;
        }
    } else {
        // *error stays empty here, so the caller has to test for this result before it looks at
        // the text.
        return CommandResult::NOT_A_ROUTER_COMMAND;
    }
    return CommandResult::DONE;
}

const char* CommandHelp() {
    return R"(Commands (typed by hand, or steps of a scenario):
  login               send a login request to the client
  challenge           send a check request answering the client's last challenge
  auth CODE           send an authentication answer with CODE now
  nextcode CODE       send a next-code answer with CODE now
  newpin CODE         send a new-PIN confirmation with CODE now (0 taken, 1 refused,
                      2 next code)
  answer CODE         give CODE in the next authentication, next-code or new-PIN answer,
                      whatever the check says (0 passed, 1 denied, 2 next code, 3 new PIN
                      made by the router, 4 chosen by the user, 5 the user selects)
  check               send a session check
  poll                send a poll
  error TYPE          send an error indication (6 expired, 7 timed out)
  confirm             send a disconnect confirmation for the last disconnect request
  form FORM           return challenges signed (default), sealed or clear
  digest MODE         keyed digest on every message: on (default), off, or wrong
  wrong-challenge     the next check request or confirmation returns a wrong challenge
  silent              answer nothing until resume (for the client's time-out)
  resume              answer again
  set FIELD VALUE     the login request's name, serial, info (TEXT) or version (N)
  token USER          (by hand) print the user's current and next token code
  help, quit          (by hand)
Scenario steps besides the commands:
  expect MESSAGE [ok|wrong] [code N] [within SECONDS]
                      the client's next datagram must be MESSAGE: login-init, login-resp,
                      auth-req, newpin-req, nextcode-req, session-proof, poll-ack or
                      disconnect-req, and pass the router's checks; ok/wrong qualify the
                      passcode, new PIN or next code, code N the disconnect request's code
  expect nothing SECONDS
                      the client sends nothing for SECONDS (also a pause, e.g. while
                      the client's user reads a prompt)
Whatever the client sends is answered as a real router would answer it, as the
commands above have set it.)";
}
