// The program's version lines, as the About box shows them.
#pragma once

#include <string>

// "Version 6.3 Rev. 4"
std::string VersionLine();
// "Protocol version 1"
std::string ProtocolVersionLine();
// The About box's texts, top to bottom.
std::string AboutText();
