// kovlogin's command line.
#pragma once

#include <optional>
#include <string>

// A question to the client that runs, answered over the session bus.
enum class ClientQuery { NONE, STATUS, WAIT };

struct CommandLine {
    bool help = false;
    bool version = false;
    bool console = false;
    std::string profilePath; // empty: the default profile
    std::string checkProfile; // a profile to check and exit; empty: none
    unsigned tickMs = 1000;  // for tests: how long the wait timer's one-second tick lasts
    ClientQuery query = ClientQuery::NONE;
    std::optional<unsigned> waitTimeout; // kovlogin wait --timeout SECONDS
};

// False with a message in *error for an unknown option or a bad value.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine* line, std::string* error);

std::string UsageText();
