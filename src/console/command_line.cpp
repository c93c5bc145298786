/*
 * Turns argv into a CommandLine or into one message that says what is wrong. The first argument
 * picks the grammar: status and wait go to ParseQuery, everything else is read as options of the
 * client itself. Both take values through OptionValue, which moves the caller's index, and numbers
 * through ParseNumber. After a failure the CommandLine may be partly filled and should not be
 * used.
 */
#include "console/command_line.h"

#include <charconv>

namespace {

// The error messages and the usage text spell this limit out as text, so a new value must be
// changed there too.
constexpr unsigned MAX_TICK_MS = 60000;
// A day is longer than any login; beyond it a typo is more likely than a wish.
constexpr unsigned MAX_WAIT_SECONDS = 86400;

// Accepts plain decimal digits that fill the whole text. Empty text, a sign, a leading space, and
// a number too large for unsigned all fail; "12s" fails because parsing stops before the end. On
// failure *number keeps its old value.
bool ParseNumber(const std::string& text, unsigned lowest, unsigned highest, unsigned* number) {
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < lowest ||
        value > highest) {
        return false;
    }
    *number = value;
    return true;
}

// The value of the option at argv[*i], written "--name=value" or "--name value" (then *i moves
// past it); false when the line ends before it.
bool OptionValue(int argc, const char* const* argv, int* i, std::string* value) {
    const std::string argument = argv[*i];
    // The first equals sign splits, so "--profile=a=b" gives "a=b", and "--profile=" gives an
    // empty value with true, which callers must judge themselves. In the two-word form the next
    // argument is taken as it stands, even when it begins with dashes.
    const size_t equals = argument.find('=');
    if (equals != std::string::npos) {
        *value = argument.substr(equals + 1);
    } else if (*i + 1 < argc) {
        *value = argv[++*i];
    } else {
        return false;
    }
    return true;
}

// kovlogin status | kovlogin wait [--timeout SECONDS]: nothing else goes with them.
bool ParseQuery(int argc, const char* const* argv, CommandLine* line, std::string* error) {
    const std::string command = argv[1];
    // Called for these two words alone, so whatever is not status is wait.
    line->query = command == "status" ? ClientQuery::STATUS : ClientQuery::WAIT;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        const size_t equals = argument.find('=');
        // Without an equals sign, substr gets npos as its length and yields the whole argument, so
        // both spellings pass the same test.
        if (line->query != ClientQuery::WAIT || argument.substr(0, equals) != "--timeout") {
            *error = "kovlogin " + command + " takes " +
                     (line->query == ClientQuery::WAIT ? "only --timeout SECONDS" : "no options") +
                     ", not " + argument;
            return false;
        }
        std::string value;
        if (!OptionValue(argc, argv, &i, &value)) {
            *error = "--timeout needs a number of seconds";
            return false;
        }
        unsigned seconds = 0;
        if (!ParseNumber(value, 0, MAX_WAIT_SECONDS, &seconds)) {
            *error = "--timeout takes a number of seconds from 0 to 86400, not \"" + value + "\"";
            return false;
        }
        // A given 0 differs from no value: it asks without waiting further, while an unset
        // time-out waits without limit. When the option is repeated, the last one counts.
        line->waitTimeout = seconds;
    }
    return true;
}

bool ParseTick(const std::string& text, unsigned* tickMs) {
    return ParseNumber(text, 1, MAX_TICK_MS, tickMs);
}

} // namespace

bool ParseCommandLine(int argc, const char* const* argv, CommandLine* line, std::string* error) {
    // These words count only in first place: "kovlogin --console status" goes to the option loop
    // and fails as "unknown option status".
    if (argc > 1 && (std::string(argv[1]) == "status" || std::string(argv[1]) == "wait")) {
        return ParseQuery(argc, argv, line, error);
    }
    // Needed because tickMs has a default: 1000 in it does not tell whether the option was given.
    bool tickGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        // The flags are compared with the whole argument, not with the part before the equals
        // sign. "--console=1" therefore matches none of them and ends as an unknown option.
        if (argument == "--help" || argument == "-h") {
            line->help = true;
            continue;
        }
        if (argument == "--version") {
            line->version = true;
            continue;
        }
        if (argument == "--console") {
            line->console = true;
            continue;
        }
        // Tested before a value is fetched, so an unknown option is reported under its own name
        // even when nothing follows it.
        if (name != "--profile" && name != "--tick-ms" && name != "--check-profile") {
            *error = "unknown option " + argument;
            return false;
        }
        std::string value;
        if (!OptionValue(argc, argv, &i, &value)) {
            *error = name + " needs a value";
            return false;
        }
        if (name == "--profile" || name == "--check-profile") {
            if (value.empty()) {
                *error = name + " needs a file name";
                return false;
            }
            (name == "--profile" ? line->profilePath : line->checkProfile) = value;
        } else if (!ParseTick(value, &line->tickMs)) {
            *error =
                "--tick-ms takes a number of milliseconds from 1 to 60000, not \"" + value + "\"";
            return false;
        } else {
            tickGiven = true;
        }
    }
    // Checked after the loop so that the order is free: "--tick-ms 10 --console" is as good as the
    // reverse. With help or version the tick has no effect, so it is let through.
    if (tickGiven && !line->console && !line->help && !line->version) {
        *error = "--tick-ms is for the terminal front end: give --console too";
        return false;
    }
    return true;
}

// The raw string is returned as written, line breaks included, and ends with one. The tick limits
// and default, the exit statuses and the option names repeat what the code defines elsewhere, so
// they have to change together.
std::string UsageText() {
    return R"(Usage: kovlogin [--console] [--profile FILE]
       kovlogin status
       kovlogin wait [--timeout SECONDS]
       kovlogin --check-profile FILE
       kovlogin --help | --version

KOV Login: log in at the central site firewall router with your token.

Without --console the desktop client starts (kovlogin-desktop), with its tray icon and
monitor window. With --console the same client runs in this terminal: the monitor log
goes to standard output, and every question comes up as a prompt.

kovlogin status prints the running client's state in one line; its exit status is 0 when
you are authenticated, 1 when not, 3 when no client runs. kovlogin wait returns 0 as soon as
you are authenticated, 1 when the time-out passes or the client ends first, 3 when no client
runs; for example: kovlogin wait --timeout 120 && mount /office

Options:
  --console        run on the terminal (no display needed; also for scripts)
  --profile FILE   settings and trusted routers from FILE instead of
                   $XDG_CONFIG_HOME/kovlogin/KELDO.INI (~/.config/kovlogin/KELDO.INI)
  --check-profile FILE
                   check a user's or a system profile: print, line by line, what
                   the client would ignore in it or cannot read, and exit (1 on
                   an error)
  --tick-ms N      for testing only: a timer tick lasts N ms instead of 1000, so that
                   the repetition, the time-out and the PIN display end sooner
                   (with --console)
  --version        the version and the protocol version
  --help           this text

An administrator's system profile, kovlogin/KELDO.INI in a folder of $XDG_CONFIG_DIRS
(/etc/xdg/kovlogin/KELDO.INI by default), lies under every user's: its [KOV] values are
the defaults, its [Trust] routers are trusted without a question, and its [Policy]
section locks settings and may allow only those routers:
  [Policy]
  Locked=CentralSite,PrxPort
  ManagedRoutersOnly=ON
kov-router-sim --print-trust 1 prints a router's [Trust] entry; man kovlogin says more.
)";
}
