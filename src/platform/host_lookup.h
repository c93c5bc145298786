// Looking the central site's name up without stopping the event loop: a name server that is slow
// must hold up neither the user interface nor the datagrams.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct HostAnswer {
    bool found = false;
    uint32_t address = 0; // the first IPv4 address of the name, when found
    int error = 0;        // the Winsock number of the cause (11001 for an unknown name, ...)
};

class IHostLookup {
public:
    using Done = std::function<void(const HostAnswer&)>;

    virtual ~IHostLookup() = default;
    // Looks the name up and calls `done` with the answer from the event loop, never inside this
    // call. A lookup started while one is under way replaces it: only the last one answers.
    virtual void LookUp(const std::string& host, Done done) = 0;
    // The lookup under way, if any, answers no more.
    virtual void Cancel() = 0;
};
