// kov-router-sim: a central-site router for the KOV Login client, with crypto of its own
// (OpenSSL), for the end-to-end tests, the demo and administrators.
#include "interactive_session.h"
#include "scenario_runner.h"
#include "sim_log.h"
#include "sim_options.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Reports and returns the exit code together, so that callers can leave with one return.
int Fail(const std::string& message) {
    std::fputs(("kov-router-sim: " + message + "\n").c_str(), stderr);
    return EXIT_USAGE;
}

// An empty file still counts as read: copying nothing marks content as failed, not in, whose state
// is returned. *text is replaced even when the file cannot be opened.
bool ReadFile(const std::string& path, std::string* text) {
    std::ifstream in(path);
    std::ostringstream content;
    content << in.rdbuf();
    *text = content.str();
    return static_cast<bool>(in);
}

// Written under another name and renamed, so that whoever waits for the file reads it whole.
bool WriteReadyFile(const std::string& path, const Endpoint& local) {
    // The added suffix keeps the file in the same directory, so the rename stays within one file
    // system and swaps the name in one step.
    std::string temporary = path + ".new";
    std::ofstream out(temporary);
    out << local.address << " " << local.port << "\n";
    // Closing flushes the text before the rename, and a write that fails at this point still shows
    // in the state of out that is returned.
    out.close();
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return out && !error;
}

// The file is loaded first, then the users given one by one. The first entry that fails ends the
// loading with the table's error; having no file is not an error.
bool LoadUsers(const SimOptions& options, UserTable* users, std::string* error) {
    if (!options.usersFile.empty() && !users->LoadFile(options.usersFile, error)) {
        return false;
    }
    for (const std::string& user : options.users) {
        if (!users->AddFromText(user, error)) {
            return false;
        }
    }
    return true;
}

std::string HexText(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (char c : bytes) {
        // char may be signed, and a negative value would index outside digits. As unsigned, 0xF0
        // gives 15 and 0, written "f0".
        const auto byte = static_cast<unsigned char>(c);
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
    }
    return text;
}

// The router as a client's profile trusts it, ready to paste: the first record with its section,
// a later one into the section, whose "Len" (the first of that name counts) must then be raised.
int PrintTrustEntry(const SimOptions& options) {
    std::string keyPath = options.keyPath.empty() ? DefaultKeyPath() : options.keyPath;
    std::string error;
    std::optional<RouterKey> key = RouterKey::LoadOrCreate(keyPath, &error);
    if (!key) {
        return Fail(error);
    }
    const std::string n = std::to_string(options.printTrustRecord);
    // Record 1 opens the section; record 3, say, starts with a note to raise Len to 3 and then
    // uses Title3, Name3 and so on.
    std::string entry = options.printTrustRecord == 1 ? "[Trust]\nLen=1\n"
                                                      : "; raise the section's Len to " + n + "\n";
    if (options.bind.address == "0.0.0.0") {
        entry += "; Address" + n + ": the address the clients see this router send from\n";
    }
    entry += "Title" + n + "=" + options.identity.name + "\nName" + n + "=" +
             options.identity.name + "\nAddress" + n + "=" +
             (options.bind.address == "0.0.0.0" ? "" : options.bind.address) + "\nSerial" + n +
             "=" + options.identity.serial + "\nPublicKey" + n + "=" + HexText(key->Modulus()) +
             "\n";
    std::fputs(entry.c_str(), stdout);
    return EXIT_PASSED;
}

// Scenario, key, socket and ready file are dealt with before the router exists, so a failure in
// any of them ends the program before a datagram is sent.
int Simulate(const SimOptions& options, UserTable& users, const Clock& clock) {
    std::vector<Step> steps;
    bool scripted = !options.scenarioFile.empty() || !options.script.empty();
    std::string script = options.script;
    // When both a scenario file and a script are set, the file's text replaces the script.
    if (!options.scenarioFile.empty() && !ReadFile(options.scenarioFile, &script)) {
        return Fail("cannot read the scenario " + options.scenarioFile);
    }
    steps = ParseSteps(script);
    std::string keyPath = options.keyPath.empty() ? DefaultKeyPath() : options.keyPath;
    // Asked before LoadOrCreate, because afterwards a new key file could not be told from an old
    // one.
    bool keyIsNew = !std::filesystem::exists(keyPath);
    std::string error;
    std::optional<RouterKey> key = RouterKey::LoadOrCreate(keyPath, &error);
    if (!key) {
        return Fail(error);
    }
    UdpEndpoint socket;
    if (!socket.Bind(options.bind, &error)) {
        return Fail(error);
    }
    // Taken from the bound socket and not from the options: with port 0 the system picks the port,
    // and the ready file has to name the real one.
    Endpoint local = socket.Local();
    SimLog(std::string("router key ") + (keyIsNew ? "made and kept in " : "from ") + keyPath);
    SimLog("kov-router-sim listening on " + local.ToString());
    // Comes after Bind, so whoever sees the file can send at once; early datagrams wait in the
    // socket until the router reads.
    if (!options.readyFile.empty() && !WriteReadyFile(options.readyFile, local)) {
        return Fail("cannot write the ready file " + options.readyFile);
    }
    Authenticator authenticator(users, clock, options.pinRules);
    // Key, authenticator and socket are passed by reference. They are declared before the router
    // and so are destroyed after it.
    Router router(*key, authenticator, socket, options.identity, options.client);
    router.SetForm(options.form);
    router.SetDigest(options.digest);
    router.SetSilent(options.silent);
    // The digest mode must be set by now, as this message already uses it. Silence does not hold
    // it back: only answers to received messages ask for that.
    if (options.login) {
        router.SendLoginRequest();
    }
    // Depends on the options, not on the steps, so a scenario file without commands still goes to
    // the runner and not to the keyboard.
    if (scripted) {
        return ScenarioRunner(router, socket, options.expectTimeout).Run(steps);
    }
    return InteractiveSession(router, socket, users, clock).Run();
}

} // namespace

int main(int argc, char** argv) {
    SimOptions options;
    std::string error;
    if (!ParseOptions(argc, argv, &options, &error)) {
        return Fail(error);
    }
    // Help comes before the users are loaded, so a bad user file cannot prevent it.
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return EXIT_PASSED;
    }
    UserTable users;
    if (!LoadUsers(options, &users, &error)) {
        return Fail(error);
    }
    Clock clock(options.clock);
    // Needs neither key nor socket, so it neither creates a key file nor takes the port.
    if (!options.printTokenUser.empty()) {
        const SimUser* user = users.Find(options.printTokenUser);
        if (user == nullptr) {
            return Fail("no user \"" + options.printTokenUser + "\"");
        }
        std::printf("%s\n", TokenCode(user->seed, TokenStep(clock.Now())).c_str());
        return EXIT_PASSED;
    }
    // An exception from either mode ends as the same one-line message and exit code as a reported
    // failure.
    try {
        // Records count from 1, so 0 means that no entry was asked for.
        if (options.printTrustRecord != 0) {
            return PrintTrustEntry(options);
        }
        return Simulate(options, users, clock);
    } catch (const std::exception& failure) {
        return Fail(failure.what());
    }
}
