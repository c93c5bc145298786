// The router's users: name, PIN and token seed, and two flags that make the router behave as a
// real one does for a user in trouble (a new PIN is due, or the token's clock has drifted).
#pragma once

#include <map>
#include <optional>
#include <string>

enum class NewPinMode { NONE, SERVER, USER, SELECT };

struct SimUser {
    std::string name;
    std::string pin; // may be empty: a token that has no PIN yet
    std::string seed;
    NewPinMode newPin = NewPinMode::NONE;
    bool outOfStep = false;
};

class UserTable {
public:
    // Starts with the demo user "demo", PIN "1234", seed "kov-demo-token".
    UserTable();

    // One user in the form "NAME PIN SEED [new-pin=server|user|select] [next-code]", with "-" for
    // an empty PIN. A user of the same name is replaced.
    bool AddFromText(const std::string& text, std::string* error);
    // One user per line in the form above; empty lines and lines starting with '#' are skipped.
    bool LoadFile(const std::string& path, std::string* error);

    SimUser* Find(const std::string& name);

private:
    std::map<std::string, SimUser> m_users;
};
