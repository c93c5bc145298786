// What the client tells other programs of its session: the properties of its service on the
// session bus, and the line `kovlogin status` prints. A snapshot read through the session's
// accessors; the front ends publish it whenever their event loop has handled what was waiting
// and the snapshot differs from the one published last.
#pragma once

#include "platform/session_states.h"

#include <functional>
#include <string>
#include <vector>

class CSessionSocket;

struct LoginStatus {
    std::string state; // the session state's name: "AUTH_IDLE", "AUTH_DONE", ...
    bool authenticated = false;
    std::string router; // the router of the session (name, else address), visible form; "" idle
    unsigned listenPort = 0; // the UDP port the client listens on; 0 while it listens on none
    bool operator==(const LoginStatus&) const = default;
};

// What a front end's service on the bus calls. A command returns at once: "" when it will run
// (from the event loop, after the reply: it may open a dialog), or why it is disabled now.
struct BusHandlers {
    using Command = std::function<std::string()>;
    std::function<LoginStatus()> status;
    Command login;
    Command disconnect;
    Command showMonitor;
};

// The property names, as the bus interface has them.
inline constexpr const char* PROPERTY_STATE = "State";
inline constexpr const char* PROPERTY_AUTHENTICATED = "Authenticated";
inline constexpr const char* PROPERTY_ROUTER = "Router";
inline constexpr const char* PROPERTY_LISTEN_PORT = "ListenPort";

const char* SessionStateName(SessionState state);

// `listenPort` is the endpoint's: the session knows the port it was asked for, not the one it
// got.
LoginStatus ReadLoginStatus(const CSessionSocket& session, unsigned listenPort);

// The names of the properties whose values differ.
std::vector<const char*> ChangedProperties(const LoginStatus& before, const LoginStatus& after);

// One line for a person: "authenticated at R (AUTH_DONE), port 5656", or "not authenticated
// (...)". The texts in it are made visible again: they come over the bus from whoever owns the
// name.
std::string StatusLine(const LoginStatus& status);

// Why a command asked for over the bus cannot run now; "" when it can. The front ends add what
// only they know (the monitor window).
std::string DisconnectRefusal(const CSessionSocket& session);
