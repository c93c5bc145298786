// The desktop client's command line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct AppOptions {
    // The profile file to use instead of the user's KELDO.INI; empty for that one.
    std::filesystem::path profilePath;
    // Start up, say so on standard output and end: for checks and the start-up benchmark.
    bool exitAfterStartup = false;
};

// The arguments left once the toolkit has taken its own (program name excluded). Gives the
// options, or the text of what is wrong with them.
std::variant<AppOptions, std::string> ParseAppOptions(const std::vector<std::string>& args);

std::string AppUsage();

// What --help (the usage) or else --version asks for, wherever it stands among the arguments
// (program name excluded); nothing when neither is there. Answered before the toolkit starts,
// so that neither needs a display.
std::optional<std::string> UsageOrVersionAskedFor(const std::vector<std::string>& args);
