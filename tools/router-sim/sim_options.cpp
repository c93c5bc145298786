/*
 * Turns the command line into a SimOptions, and supplies the default key path and the help text.
 * ParseOptions walks the arguments from left to right: a bare flag sets its bool at once, while an
 * option with a value must pass TakesValue before ApplyValue converts the text and stores it in
 * the matching field. The small parsers above them check one kind of value each. The first bad
 * argument ends the walk with *error set, so after a false result the options may be partly
 * filled.
 */
#include "sim_options.h"

#include "commands.h"

#include <cstdlib>
#include <map>
#include <sstream>

namespace {

// Reads MIN,MAX,ALNUM. "4,8,0" gives a minimum of 4, a maximum of 8 and alphanumeric off; "8,4,0"
// has good numbers but is refused at the end because the minimum exceeds the maximum. The rules
// can be partly written even when the result is false, which does no harm as long as the caller
// gives up on the options then.
bool ParsePinRules(const std::string& text, PinRules* rules) {
    std::istringstream in(text);
    std::string minText, maxText, alnumText;
    int alphanumeric = 0;
    // The order of this chain matters: the three pieces are split off before a number is read from
    // them. With "4,8" the third getline finds nothing left and the whole value fails. That
    // getline has no delimiter, so it takes the rest of the line, further commas included.
    bool parsed = std::getline(in, minText, ',') && std::getline(in, maxText, ',') &&
                  std::getline(in, alnumText) && ParseNumber(minText, 0, 127, &rules->minLength) &&
                  ParseNumber(maxText, 0, 127, &rules->maxLength) &&
                  ParseNumber(alnumText, 0, 1, &alphanumeric);
    rules->alphanumeric = alphanumeric != 0;
    return parsed && rules->minLength <= rules->maxLength;
}

// Accepts a whole, non-negative number of seconds. *clock is written on success alone, so a bad
// value leaves it as it was.
bool ParseClock(const std::string& text, std::optional<int64_t>* clock) {
    try {
        size_t used = 0;
        long long seconds = std::stoll(text, &used);
        // stoll stops quietly at the first character it cannot use, so "12x" would pass as 12
        // without the comparison of used with the full length.
        if (used != text.size() || seconds < 0) {
            return false;
        }
        *clock = seconds;
        // stoll throws invalid_argument when there is no number and out_of_range when it does not
        // fit; both derive from logic_error, so the one handler below turns either into a plain
        // false.
        return true;
    } catch (const std::logic_error&) {
        return false;
    }
}

// Tells ParseOptions whether a name is known and needs a value. A new option with a value must be
// added both here and in ApplyValue: missing here, it is refused as unknown; missing there, its
// value is accepted and dropped without a word.
bool TakesValue(const std::string& name) {
    static const char* const names[] = {"--bind",   "--client",         "--key",
                                        "--users",  "--user",           "--name",
                                        "--serial", "--info",           "--protocol-version",
                                        "--form",   "--digest",         "--pin-rules",
                                        "--clock",  "--print-token",    "--print-trust", "--scenario",
                                        "--script", "--expect-timeout", "--ready-file"};
    for (const char* known : names) {
        if (name == known) {
            return true;
        }
    }
    return false;
}

// Applies one option that takes a value; false with *error when the value is not good.
bool ApplyValue(const std::string& name, const std::string& value, SimOptions* options,
                std::string* error) {
    static const std::map<std::string, DigestMode> digests = {
        {"on", DigestMode::ON}, {"off", DigestMode::OFF}, {"wrong", DigestMode::WRONG}};
    // Options whose text is stored unchecked, each with the field it goes to. The map is built
    // anew on each call because its pointers lead into the options passed in, so unlike digests it
    // cannot be static. Given twice, such an option keeps its last value.
    std::map<std::string, std::string*> texts = {{"--key", &options->keyPath},
                                                 {"--users", &options->usersFile},
                                                 {"--name", &options->identity.name},
                                                 {"--serial", &options->identity.serial},
                                                 {"--info", &options->identity.info},
                                                 {"--scenario", &options->scenarioFile},
                                                 {"--script", &options->script},
                                                 {"--ready-file", &options->readyFile},
                                                 {"--print-token", &options->printTokenUser}};
    // Stays true unless a branch below finds its value bad.
    bool ok = true;
    if (texts.count(name) != 0) {
        *texts[name] = value;
    } else if (name == "--user") {
        // Appended rather than overwritten, so that --user can be repeated; the text is not
        // examined here.
        options->users.push_back(value);
    } else if (name == "--bind" || name == "--client") {
        // Returns directly because ParseEndpoint has already written its own, more exact error,
        // which the general message at the end would replace.
        return ParseEndpoint(value, name == "--bind" ? &options->bind : &options->client, error);
    } else if (name == "--protocol-version") {
        ok = ParseNumber(value, 0, 255, &options->identity.protocolVersion);
    } else if (name == "--form") {
        ok = ParseForm(value, &options->form);
    } else if (name == "--digest") {
        ok = digests.count(value) != 0;
        // digests.at would throw for an unknown word, so a bad value keeps the mode already set.
        options->digest = ok ? digests.at(value) : options->digest;
    } else if (name == "--pin-rules") {
        ok = ParsePinRules(value, &options->pinRules);
    } else if (name == "--clock") {
        ok = ParseClock(value, &options->clock);
    } else if (name == "--print-trust") {
        // The lower bound is 1 because 0 in printTrustRecord means that nothing is to be printed.
        ok = ParseNumber(value, 1, 100000, &options->printTrustRecord);
    } else if (name == "--expect-timeout") {
        ok = ParseNumber(value, 1, 3600, &options->expectTimeout);
    }
    if (!ok) {
        *error = "bad value \"" + value + "\" for " + name + "; --help says what it takes";
    }
    return ok;
}

} // namespace

// Starts at 1 to pass over the program's name. Asking for help does not end the walk, so a bad
// argument after --help still makes the result false.
bool ParseOptions(int argc, char** argv, SimOptions* options, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        // Flags are compared with the whole argument, before any '=' is looked for. "--login=1"
        // therefore matches no flag, goes on to TakesValue as "--login" and is refused as unknown.
        std::map<std::string, bool*> flags = {{"--help", &options->help},
                                              {"-h", &options->help},
                                              {"--silent", &options->silent},
                                              {"--login", &options->login}};
        if (flags.count(argument) != 0) {
            *flags[argument] = true;
            continue;
        }
        // Splits at the first '=', so a value may hold more of them: "--name=a=b" gives the name
        // "--name" and the value "a=b". Without '=', substr up to npos yields the whole argument
        // as the name.
        size_t equals = argument.find('=');
        std::string name = argument.substr(0, equals);
        if (!TakesValue(name)) {
            *error = "unknown option " + name + "; --help lists the options";
            return false;
        }
        // Must come before the next step, which reads argv[++i] and relies on there being one more
        // argument. "--key=" passes this test, since its value is present though empty.
        if (equals == std::string::npos && i + 1 == argc) {
            *error = name + " needs a value";
            return false;
        }
        // The separate form uses up the following argument whatever it looks like: "--script
        // --login" makes "--login" the script, not a flag. The increment keeps the loop from
        // reading the value again as an option.
        std::string value = equals == std::string::npos ? argv[++i] : argument.substr(equals + 1);
        if (!ApplyValue(name, value, options, error)) {
            return false;
        }
    }
    // Checked after the loop so that the order of the two options does not matter. An empty value
    // counts as not given.
    if (!options->scenarioFile.empty() && !options->script.empty()) {
        *error = "give a scenario either as --scenario FILE or as --script STEPS, not both";
        return false;
    }
    return true;
}

// Builds the path without creating or checking anything on disk. With HOME=/home/demo and no
// XDG_STATE_HOME it gives /home/demo/.local/state/kov-router-sim/router-key.pem.
std::string DefaultKeyPath() {
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    // An empty XDG_STATE_HOME is treated as unset, or the path would start at the root directory.
    // With neither variable set, the current directory serves as the base.
    std::string base = stateHome != nullptr && *stateHome != '\0' ? stateHome
                       : home != nullptr ? std::string(home) + "/.local/state"
                                         : ".";
    return base + "/kov-router-sim/router-key.pem";
}

// The defaults named in the text, such as the ports and the 30-second wait, are written out by
// hand and must be changed together with the initialisers in SimOptions. The key path and the
// command list are inserted by calls, so they follow their sources.
std::string UsageText() {
    // A raw literal ends at the first closing parenthesis followed by a double quote, so the help
    // text must not contain that pair. The break at the key's default depends on this: the
    // parenthesis that closes "(default ...)" on screen is the first character of the next
    // literal.
    return std::string(R"(Usage: kov-router-sim [OPTION...]

A central-site router for the KOV Login client: it asks the client for a login, proves
itself, checks the user's passcode against its own user table and token generator, and
answers every step as a real router would, or as it is told.

Run by hand (the default), it reads commands from stdin. The usual demo:
  1. start the client, listening on its port (5656 unless configured otherwise);
  2. kov-router-sim --login     (or type "login" once it runs)
  3. kov-router-sim --print-token demo   gives the token code; log in as user "demo"
     with passcode 1234 followed by that code.
A client that starts the login itself sends a login-init; the router answers it at the
sender's address and port, which then becomes the client.

Run with a scenario (--scenario FILE or --script "STEP; STEP; ..."), it does what the
steps say and checks that the client does what the expect steps say; for tests.

Options:
  --bind ADDR:PORT        UDP address to listen on (default 127.0.0.1:5657; port 0 lets
                          the system choose)
  --client ADDR:PORT      the client to talk to (default 127.0.0.1:5656)
  --key FILE              the router's 512-bit RSA key pair in PEM, made on first use
                          (default )") +
           DefaultKeyPath() + R"()
  --users FILE            users, one a line: NAME PIN SEED [FLAG...] ("-" for no PIN;
                          FLAG new-pin=server, new-pin=user, new-pin=select: a new PIN is
                          due; next-code: the token is out of step). '#' starts a comment
  --user "NAME PIN SEED [FLAG...]"
                          one more user (repeatable). Built in: demo 1234 kov-demo-token
  --name TEXT, --serial TEXT, --info TEXT, --protocol-version N
                          what the login request announces (default KOV-SIM, SIM-0001,
                          "KOV central site router simulator", 1)
  --form signed|sealed|clear
                          how challenges are returned (default signed)
  --digest on|off|wrong   the keyed digest on every message (default on)
  --pin-rules MIN,MAX,ALNUM
                          new PIN rules sent to the client (default 4,8,0)
  --clock SECONDS         fix the clock at this Unix time (token codes change every 60 s)
  --print-token USER      print the user's current token code and exit
  --print-trust N         print this router's entry for section [Trust] of a client's
                          profile, as record N, and exit: name, serial number, the
                          --bind address and the public key (the key is made if need be)
  --login                 send a login request to the client at start
  --silent                answer nothing (for the client's time-out); "resume" undoes it
  --scenario FILE         run the steps in FILE, then exit
  --script STEPS          run these steps, separated by ';', then exit
  --expect-timeout S      how long an expect step waits by default (default 30)
  --ready-file FILE       once bound, write "ADDR PORT" to FILE
  --help                  this text

On start it prints "kov-router-sim listening on ADDR:PORT" when bound.
Exit codes: 0 done (scenario passed), 1 the client did not follow the scenario,
2 bad options, a bad scenario step, or the key, users or socket could not be set up.

)" + CommandHelp() +
           R"(

Example scenario (one step a line, or joined with ';'):
  login
  expect login-resp        # answered with a signed check request
  expect auth-req ok       # the right passcode: answered with code 0
  check
  expect session-proof
  expect disconnect-req    # answered with the confirmation
)";
}
