// A profile checked by hand, for administrators preparing a roll-out: what the client would
// ignore in it or cannot read, line by line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct ProfileFinding {
    enum class Severity { WARNING, ERROR };

    size_t line = 0; // from 1
    Severity severity = Severity::WARNING;
    std::string text;
};

// The findings of a user's or a system profile, in line order. Errors are what the client cannot
// read as the writer meant it (a bad key, a "Len" that does not count the records, a port that
// is none, an unknown name to lock); warnings are what it skips (unknown sections and keys,
// repeated ones, duplicate records).
std::vector<ProfileFinding> CheckProfile(std::string_view text);
