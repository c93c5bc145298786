#include "session/version_warning.h"

#include "platform/string_table.h"
#include "session/session_message.h"

std::string VersionWarning(int peerVersion) {
    const int own = KOV_PROTOCOL_VERSION;
    if (peerVersion < own) {
        return FormatString(116, peerVersion, own);
    }
    if (peerVersion > own) {
        return FormatString(117, peerVersion, own);
    }
    return "";
}
