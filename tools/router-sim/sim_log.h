// The simulator's log: one line per datagram and decision, on stdout, flushed at once so that a
// test or a pipe sees each line as it happens. Passcodes, PINs and keys never appear in it.
#pragma once

#include <cstdio>
#include <string>

inline void SimLog(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}
