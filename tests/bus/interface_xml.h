// The members of the client's interface in an introspection XML, one line each, in a form in
// which the file in res/ and what a running client says compare equal.
#pragma once

#include <string>
#include <vector>

// "method Login", "property State s read", "signal ...", "arg ..." for the interface
// org.kovlogin.KovLogin1 only, sorted; empty when the XML has no such interface.
std::vector<std::string> InterfaceMembers(const std::string& xml);

std::string ReadInterfaceFile();
