/*
 * Orders the router's protocol version against ours and picks the update text for whichever side
 * is older.
 */
#include "session/version_warning.h"

#include "platform/string_table.h"
#include "session/session_message.h"

std::string VersionWarning(int peerVersion) {
    const int own = KOV_PROTOCOL_VERSION;
    if (peerVersion < own) {
        return FormatString(IDS_VERSION_CONFLICT_UPDATE_ROUTER, peerVersion, own);
    }
    if (peerVersion > own) {
        return FormatString(IDS_VERSION_CONFLICT_UPDATE_CLIENT, peerVersion, own);
    }
    // Only equal versions get here, so an empty result means no conflict.
    return "";
}
