// What the user is told when a router speaks another version of the login protocol: the monitor
// log of its login request and the login dialog show the same warning.
#pragma once

#include <string>

// The warning for a router that sent `peerVersion` in its login request; "" when it speaks ours.
std::string VersionWarning(int peerVersion);
