// What the About box says. The desktop's box, the terminal's "about" and both programs'
// --version show the same lines.
#pragma once

#include <string>

struct AboutTexts {
    static constexpr const char* TITLE = "About KOV Login";
    static constexpr const char* PROGRAM = "KOV\n - Login Program -";
    // The lines above and below the version.
    static constexpr const char* MAKER = "Quillora";
    static constexpr const char* SIGNATURE = "Velmark";

    // "Version 6.3 Rev. 4": the project's version in CMake, the one place for it.
    static std::string VersionLine();
    // "Protocol version 1"
    static std::string ProtocolVersionLine();
    // What --version prints: the program's name, the version and the protocol version lines.
    static std::string VersionText();
};
