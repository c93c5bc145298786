/*
 * Formats the version and protocol lines and joins them under the program's name, each line ended
 * by a newline.
 */
#include "dialogs/about_texts.h"

#include "platform/string_table.h"
#include "session/session_message.h"

std::string AboutTexts::VersionLine() {
    return FormatText("Version %s Rev. %s", KOV_VERSION_TEXT, KOV_REVISION_TEXT);
}

std::string AboutTexts::ProtocolVersionLine() {
    return FormatText("Protocol version %d", KOV_PROTOCOL_VERSION);
}

std::string AboutTexts::VersionText() {
    return "KOV Login\n" + VersionLine() + "\n" + ProtocolVersionLine() + "\n";
}
