// The client's settings, held for the whole run and written back key by key as the user
// confirms a change. The desktop application object and the terminal front end hold one each.
#pragma once

#include "settings/router_list.h"

#include <array>
#include <string>

class ProfileFile;

constexpr int DEFAULT_LISTEN_PORT = 5656;

class LoginSettings {
public:
    explicit LoginSettings(ProfileFile& profile);

    // Reads section "KOV" and then the trusted router list. Nothing is validated. A file that
    // cannot be read leaves the defaults; LoadError says why.
    void LoadSettings();
    // Writes "CentralSite", "PrxPort", "RejectNewClients" and "Notifications", in this order, as
    // one change of the file. False when the file could not be written; the members keep the
    // new values.
    bool SaveSettings();
    // Moves the name to the top of the history and writes "User1" .. "User5" as one change of
    // the file. False when the file could not be written; the history is updated all the same.
    bool RememberUserName(const std::string& name);

    // What the user is told when LoadSettings could not read the file; "" when it could.
    const std::string& LoadError() const { return m_strLoadError; }

    ProfileFile& Profile() { return m_profile; }

    std::array<std::string, 5> m_strUserNames; // most recent first
    std::string m_strCentralSite;
    int m_nListenPort = DEFAULT_LISTEN_PORT;
    bool m_bRejectNewClients = false;
    // Desktop notices of the login state. Only "OFF" turns them off: a damaged value must not
    // silence what the user relies on.
    bool m_bNotifications = true;
    CRouterList m_routerList;

private:
    ProfileFile& m_profile;
    std::string m_strLoadError;
};
