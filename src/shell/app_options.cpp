/*
 * Turns the argument list into options or an error text, and answers help and version requests
 * apart from that. UsageOrVersionAskedFor searches the whole list first; ParseAppOptions then goes
 * from left to right, stops at the first error and passes over the help and version flags.
 */
#include "shell/app_options.h"

#include "dialogs/about_texts.h"

#include <algorithm>

std::variant<AppOptions, std::string> ParseAppOptions(const std::vector<std::string>& args) {
    AppOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--profile" || arg.starts_with("--profile=")) {
            std::string path;
            if (arg == "--profile") {
                if (i + 1 == args.size()) {
                    return std::string("option --profile needs the path of a profile file");
                }
                // Takes the next argument as the path even if it begins with dashes, and steps
                // over it so that the loop does not read it as an option.
                path = args[++i];
            } else {
                // The prefix has 10 characters, so "--profile=/a=b" gives "/a=b": later equals
                // signs stay in the path.
                path = arg.substr(std::string("--profile=").size());
            }
            // Catches "--profile=" and an empty argument after "--profile". An empty path would
            // otherwise pass for the option not being given.
            if (path.empty()) {
                return std::string("option --profile needs the path of a profile file");
            }
            // When the option is repeated, the last path wins.
            options.profilePath = path;
        } else if (arg == "--exit-after-startup") {
            options.exitAfterStartup = true;
        } else if (arg == "--help" || arg == "-h" || arg == "--version") {
            // Answered before the toolkit starts: UsageOrVersionAskedFor.
        } else {
            return "unknown option " + arg;
        }
    }
    return options;
}

std::string AppUsage() {
    return "usage: kovlogin-desktop [--profile PATH] [--exit-after-startup]\n"
           "       kovlogin-desktop --help | --version\n"
           "\n"
           "  --profile PATH         use this profile file instead of the user's KELDO.INI\n"
           "  --exit-after-startup   start, print \"started\" once the listen port is open, and"
           " end\n"
           "  --version              the version and the protocol version\n"
           "  --help                 this text\n"
           "\n"
           "The terminal front end is kovlogin --console.\n";
}

std::optional<std::string> UsageOrVersionAskedFor(const std::vector<std::string>& args) {
    auto given = [&args](std::initializer_list<const char*> names) {
        return std::any_of(args.begin(), args.end(), [names](const std::string& arg) {
            return std::find(names.begin(), names.end(), arg) != names.end();
        });
    };
    // Help is looked for first, so "--version -h" gives the usage.
    if (given({"--help", "-h"})) {
        return AppUsage();
    }
    if (given({"--version"})) {
        return AboutTexts::VersionText();
    }
    return std::nullopt;
}
