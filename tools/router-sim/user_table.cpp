/*
 * Keeps the users in a map keyed by name, beginning with a built-in one. LoadFile passes each
 * meaningful line to AddFromText, which splits it into fields, checks them and stores the user;
 * Find then hands out a pointer to the stored entry.
 */
#include "user_table.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace {

constexpr size_t MAX_NAME = 64;
constexpr size_t MAX_PIN = 10;

// Flags add up: "next-code" can stand beside a new-pin flag, but of two new-pin flags the later
// one wins.
bool ApplyFlag(const std::string& flag, SimUser& user) {
    static const std::map<std::string, NewPinMode> modes = {{"new-pin=server", NewPinMode::SERVER},
                                                            {"new-pin=user", NewPinMode::USER},
                                                            {"new-pin=select", NewPinMode::SELECT}};
    if (flag == "next-code") {
        user.outOfStep = true;
        return true;
    }
    auto mode = modes.find(flag);
    if (mode == modes.end()) {
        return false;
    }
    user.newPin = mode->second;
    return true;
}

} // namespace

UserTable::UserTable() {
    m_users["demo"] = SimUser{"demo", "1234", "kov-demo-token"};
}

bool UserTable::AddFromText(const std::string& text, std::string* error) {
    std::istringstream in(text);
    std::vector<std::string> fields;
    for (std::string field; in >> field;) {
        fields.push_back(field);
    }
    if (fields.size() < 3) {
        *error = "a user needs NAME PIN SEED, got \"" + text + "\"";
        return false;
    }
    // Fields are split at white space, so an empty PIN could not be written as such; "-" stands
    // for it.
    SimUser user{fields[0], fields[1] == "-" ? "" : fields[1], fields[2]};
    if (user.name.size() > MAX_NAME || user.pin.size() > MAX_PIN) {
        *error = "user " + user.name + ": a name has at most 64 characters, a PIN at most 10";
        return false;
    }
    for (size_t i = 3; i < fields.size(); ++i) {
        if (!ApplyFlag(fields[i], user)) {
            *error = "user " + user.name + ": unknown flag \"" + fields[i] +
                     "\" (new-pin=server, new-pin=user, new-pin=select, next-code)";
            return false;
        }
    }
    // Stored after all checks, so a bad line leaves an existing user of that name untouched. This
    // is also how a line for "demo" replaces the built-in entry.
    m_users[user.name] = user;
    return true;
}

// Stops at the first bad line; users from the lines before it stay in the table.
bool UserTable::LoadFile(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read the user file " + path;
        return false;
    }
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        // Counts skipped lines too, so that the number in the error matches the file.
        ++lineNumber;
        // Including '\r' lets a blank line with a Windows line ending count as empty.
        size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') {
            continue;
        }
        std::string why;
        if (!AddFromText(line, &why)) {
            *error = path + ":" + std::to_string(lineNumber) + ": " + why;
            return false;
        }
    }
    return true;
}

// The pointer leads into the table, so changes made through it last. Adding other users does not
// invalidate it, as std::map keeps its elements in place.
SimUser* UserTable::Find(const std::string& name) {
    auto user = m_users.find(name);
    return user == m_users.end() ? nullptr : &user->second;
}
