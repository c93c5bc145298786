#include "console/about_text.h"

#include "platform/string_table.h"
#include "session/session_socket.h"

std::string VersionLine() {
    // The version and revision come from the project's version in CMake, the one place for it.
    return FormatText("Version %s Rev. %s", KOV_VERSION_TEXT, KOV_REVISION_TEXT);
}

std::string ProtocolVersionLine() {
    return FormatText("Protocol version %d", KOV_PROTOCOL_VERSION);
}

std::string AboutText() {
    return "=== About KOV Login ===\nKOV\n - Login Program -\n" + ProtocolVersionLine() +
           "\nQuillora\n" + VersionLine() + "\nVelmark";
}
