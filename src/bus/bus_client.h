// `kovlogin status` and `kovlogin wait`: a script asks the client that runs for this user over
// the session bus. Plain sd-bus and no toolkit, so that asking costs a few milliseconds.
#pragma once

#include <optional>

// Exit statuses, as init scripts' status commands have them.
constexpr int STATUS_AUTHENTICATED = 0;
constexpr int STATUS_NOT_AUTHENTICATED = 1; // also: wait timed out, or the client ended
constexpr int STATUS_NO_CLIENT = 3;         // no client runs (or there is no session bus)
constexpr int STATUS_UNKNOWN = 4;           // a client runs, but gave no usable answer

// Prints the client's state in one line; the exit status.
int RunStatusCommand();

// Returns as soon as the user is authenticated (at once when already); STATUS_NOT_AUTHENTICATED
// when `timeoutSeconds` pass first or the client ends. Without a time-out it waits as long as
// the client runs.
int RunWaitCommand(std::optional<unsigned> timeoutSeconds);
