// Starting the desktop client, kovlogin-desktop, in place of this process.
#pragma once

#include <string>

// Where kovlogin-desktop is: beside this executable (a build tree, or an install that keeps
// them together), else in the libexec folder of the install this executable is in, else in the
// libexec folder this build installs to. Empty when none has it.
std::string FindDesktopClient();

// Replaces this process by the desktop client, handing on the profile when one was given.
// Returns only when that failed, with the exit status after telling why on stderr.
int ExecDesktopClient(const std::string& profilePath);
