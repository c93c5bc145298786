// The simulator's command language, typed by hand or written as a scenario: one command per line
// (or separated by ';'), words separated by blanks, '#' starting a comment.
#pragma once

#include "router.h"

#include <string>
#include <vector>

struct Step {
    int number = 0;   // 1 for the first command of the script
    std::string text; // as written, for messages
    std::vector<std::string> words;
};

std::vector<Step> ParseSteps(const std::string& script);

enum class CommandResult { DONE, NOT_A_ROUTER_COMMAND, BAD };

// Runs a command that acts on the router (sending, or how to answer). Anything else (expect,
// token, help, quit) is left to the caller; a bad command sets *error.
CommandResult RunRouterCommand(Router& router, const Step& step, std::string* error);

// The commands and their meaning, for --help and the "help" command.
const char* CommandHelp();

// An integer within [low, high], or false.
bool ParseNumber(const std::string& text, int low, int high, int* value);
