// The simulator's command line.
#pragma once

#include "authenticator.h"
#include "challenge_answer.h"
#include "message_writer.h"
#include "router.h"
#include "udp_endpoint.h"

#include <optional>
#include <string>
#include <vector>

struct SimOptions {
    Endpoint bind{"127.0.0.1", 5657};
    Endpoint client{"127.0.0.1", 5656};
    std::string keyPath; // empty: DefaultKeyPath()
    std::string usersFile;
    std::vector<std::string> users;
    RouterIdentity identity;
    ChallengeForm form = ChallengeForm::SIGNED;
    DigestMode digest = DigestMode::ON;
    PinRules pinRules;
    std::optional<int64_t> clock;
    bool silent = false;
    bool login = false;
    std::string scenarioFile;
    std::string script;
    int expectTimeout = 30;
    std::string readyFile;
    std::string printTokenUser;
    int printTrustRecord = 0; // 0: none; else the record number of the [Trust] entry to print
    bool help = false;
};

bool ParseOptions(int argc, char** argv, SimOptions* options, std::string* error);

// Beside the simulator's other state: $XDG_STATE_HOME/kov-router-sim/router-key.pem, or under
// ~/.local/state when XDG_STATE_HOME is not set.
std::string DefaultKeyPath();

std::string UsageText();
