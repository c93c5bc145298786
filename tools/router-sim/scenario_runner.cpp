/*
 * Plays the steps of a scenario in order and stops at the first that fails. A step that begins
 * with "expect" reads the socket, hands each datagram to the router and judges the Reception it
 * returns; any other step goes to RunRouterCommand. Since this code reads the socket only during
 * expect steps, those are also when the router gets to process what the client sends. Throughout,
 * an empty string means success, and badStep tells a wrongly written step from a client that
 * behaved differently.
 */
#include "scenario_runner.h"

#include "sim_log.h"

#include <chrono>
#include <map>
#include <optional>

namespace {

// An optional left unset is not compared, so a bare "expect auth-req" accepts a right or a wrong
// passcode.
struct Expectation {
    uint8_t type = 0;
    std::optional<bool> secretRight;
    std::optional<int> code;
    int seconds = 0;
};

const std::map<std::string, uint8_t>& MessageWords() {
    static const std::map<std::string, uint8_t> words = {
        {"login-init", KOV_LOGIN_INIT},     {"login-resp", KOV_LOGIN_RESP},
        {"auth-req", KOV_AUTH_REQ},         {"newpin-req", KOV_NEWPIN_REQ},
        {"nextcode-req", KOV_NEXTCODE_REQ}, {"session-proof", KOV_SESSION_PROOF},
        {"poll-ack", KOV_POLL_ACK},         {"disconnect-req", KOV_DISCONNECT_REQ}};
    return words;
}

// A Reception has one secretRight flag for three kinds of secret; the message type tells which one
// it speaks of.
const char* SecretName(uint8_t type) {
    switch (type) {
    case KOV_AUTH_REQ:
        return "passcode";
    case KOV_NEWPIN_REQ:
        return "new PIN";
    default:
        return "next code";
    }
}

bool ParseExpectation(const Step& step, int defaultSeconds, Expectation* expectation,
                      std::string* error) {
    const std::vector<std::string>& words = step.words;
    // words[0] is "expect" itself. A missing message word and an unknown one both end up as end()
    // and share one error.
    auto type = words.size() < 2 ? MessageWords().end() : MessageWords().find(words[1]);
    if (type == MessageWords().end()) {
        *error = "expect needs a message: login-init, login-resp, auth-req, newpin-req, "
                 "nextcode-req, session-proof, poll-ack, disconnect-req, or nothing SECONDS";
        return false;
    }
    expectation->type = type->second;
    expectation->seconds = defaultSeconds;
    // For "expect auth-req ok within 10", i = 2 sets secretRight to true, then i = 3 takes 10 as
    // the seconds and steps over it. The options may come in any order, and a repeated one
    // overrides the earlier.
    for (size_t i = 2; i < words.size(); ++i) {
        int number = 0;
        // One range serves both options: codes may be negative, while "within" adds its own test
        // for a positive number. A word that needs a number and lacks a valid one falls through to
        // the error.
        bool hasNumber = i + 1 < words.size() && ParseNumber(words[i + 1], -128, 3600, &number);
        if (words[i] == "ok" || words[i] == "wrong") {
            expectation->secretRight = words[i] == "ok";
        } else if (words[i] == "code" && hasNumber) {
            expectation->code = number;
            ++i;
        } else if (words[i] == "within" && hasNumber && number > 0) {
            expectation->seconds = number;
            ++i;
        } else {
            *error = "expect does not know \"" + words[i] + "\" here";
            return false;
        }
    }
    return true;
}

// A datagram that did not parse has no type: its problem says what it was.
std::string WhatCame(const Reception& reception) {
    return reception.type == NO_TYPE ? reception.problem : MessageName(reception.type);
}

// The type is compared first, because the secret and the code mean something only for the expected
// message. A failed check comes next: the router ignored such a message, so it cannot satisfy a
// step even when its type is right.
std::string Mismatch(const Expectation& expectation, const Reception& reception) {
    if (reception.type != expectation.type) {
        return "the client sent " + WhatCame(reception) + " instead";
    }
    if (!reception.problem.empty()) {
        return MessageName(reception.type) + " failed a check: " + reception.problem;
    }
    if (expectation.secretRight && reception.secretRight != expectation.secretRight) {
        return std::string("the ") + SecretName(reception.type) + " was " +
               (*reception.secretRight ? "right" : "wrong");
    }
    // A message that carries no code differs from any expected one and is shown as -1.
    if (expectation.code && reception.code != expectation.code) {
        return "its code was " + std::to_string(reception.code.value_or(-1)) + ", not " +
               std::to_string(*expectation.code);
    }
    return "";
}

// Gives 0 once the deadline has passed, never a negative timeout. Fractions are cut off, so 0.9 ms
// left also gives 0. The steady clock keeps a change of the system time from stretching or
// shortening a wait.
int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

} // namespace

ScenarioRunner::ScenarioRunner(Router& router, UdpEndpoint& socket, int expectTimeoutSeconds)
    : m_router(router), m_socket(socket), m_nExpectTimeout(expectTimeoutSeconds) {}

int ScenarioRunner::Run(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        SimLog("step " + std::to_string(step.number) + ": " + step.text);
        std::string failure;
        bool badStep = false;
        // Each step must hold at least one word.
        if (step.words[0] == "expect") {
            failure = Expect(step, &badStep);
        } else {
            CommandResult result = RunRouterCommand(m_router, step, &failure);
            if (result == CommandResult::NOT_A_ROUTER_COMMAND) {
                failure = "unknown command";
            }
            badStep = result != CommandResult::DONE;
        }
        // The text in failure decides whether the run stops; badStep only chooses the wording and
        // the exit code.
        if (failure.empty()) {
            continue;
        }
        std::string line = std::string(badStep ? "scenario error" : "scenario failed") +
                           " at step " + std::to_string(step.number) + " \"" + step.text +
                           "\": " + failure;
        SimLog(line);
        std::fputs(("kov-router-sim: " + line + "\n").c_str(), stderr);
        return badStep ? EXIT_USAGE : EXIT_SCENARIO_FAILED;
    }
    SimLog("scenario passed: " + std::to_string(steps.size()) + " steps");
    return EXIT_PASSED;
}

std::string ScenarioRunner::Expect(const Step& step, bool* badStep) {
    int seconds = 0;
    // "expect nothing" with any other number of words goes on to ParseExpectation, which does not
    // know the word and answers with the list of valid forms.
    if (step.words.size() == 3 && step.words[1] == "nothing") {
        if (!ParseNumber(step.words[2], 1, 3600, &seconds)) {
            *badStep = true;
            return "expect nothing needs SECONDS from 1 to 3600";
        }
        return ExpectNothing(seconds);
    }
    Expectation expectation;
    std::string error;
    if (!ParseExpectation(step, m_nExpectTimeout, &expectation, &error)) {
        *badStep = true;
        return error;
    }
    // Fixed once for the whole wait, so datagrams from elsewhere cannot prolong it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(expectation.seconds);
    Bytes datagram;
    Endpoint sender;
    while (m_socket.Receive(MillisecondsLeft(deadline), &datagram, &sender)) {
        Reception reception = m_router.Receive(datagram, sender);
        // The first datagram from the client settles the step, even if it is the wrong one; later
        // ones are left for the next expect step.
        if (reception.fromClient) {
            return Mismatch(expectation, reception);
        }
    }
    return "nothing came from the client within " + std::to_string(expectation.seconds) + " s";
}

// Success takes the full time, since only the deadline can prove silence. Anything from the client
// counts against it, including a datagram that does not parse or one that was already queued when
// the step began.
std::string ScenarioRunner::ExpectNothing(int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    Bytes datagram;
    Endpoint sender;
    while (m_socket.Receive(MillisecondsLeft(deadline), &datagram, &sender)) {
        Reception reception = m_router.Receive(datagram, sender);
        if (reception.fromClient) {
            return "the client sent " + WhatCame(reception) + " within " + std::to_string(seconds) +
                   " s";
        }
    }
    return "";
}
