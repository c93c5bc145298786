// The client's settings, held for the whole run and written back key by key as the user
// confirms a change. The desktop application object and the terminal front end hold one each,
// and both may run on one profile: each writes only what it changed, into the file as the other
// left it.
#pragma once

#include "settings/router_list.h"
#include "settings/system_profile.h"

#include <array>
#include <string>

class ProfileFile;

constexpr int DEFAULT_LISTEN_PORT = 5656;

class LoginSettings {
public:
    // `systemProfile`: the administrator's profile (SystemProfile::Find), or empty for none.
    explicit LoginSettings(ProfileFile& profile, std::filesystem::path systemProfile = {});

    // Reads the system profile, then section "KOV" and the trusted router list of the user's,
    // from one read of each file. The system profile's "KOV" values are the defaults under the
    // user's, and a locked setting takes the system profile's value whatever the user's file
    // says. Nothing is validated. A user's file that cannot be read leaves the defaults;
    // LoadError says why.
    void LoadSettings();
    // Writes "CentralSite", "PrxPort", "RejectNewClients" and "Notifications", in this order, as
    // one change of the file: each that this client changed since it last read or wrote it, and
    // each that neither the file nor the system profile holds, so that what another client
    // stored meanwhile stays and the administrator's defaults stay defaults. A locked setting is
    // never written. False when the file could not be written; the members keep the new values,
    // and the next save writes them.
    bool SaveSettings();
    // Moves the name to the top of the history as the file holds it now (another client may
    // have added names; a file without one takes this client's) and writes "User1" .. "User5"
    // as one change of the file. False when the file could not be written; the history in
    // memory is updated all the same.
    bool RememberUserName(const std::string& name);

    // What the user is told when LoadSettings could not read the file; "" when it could.
    const std::string& LoadError() const { return m_strLoadError; }

    ProfileFile& Profile() { return m_profile; }
    const SystemProfile& System() const { return m_system; }
    // Whether the administrator locked the setting of that "KOV" key.
    bool IsLocked(std::string_view key) const { return m_system.IsLocked(key); }

    std::array<std::string, 5> m_strUserNames; // most recent first
    std::string m_strCentralSite;
    int m_nListenPort = DEFAULT_LISTEN_PORT;
    bool m_bRejectNewClients = false;
    // Desktop notices of the login state. Only "OFF" turns them off: a damaged value must not
    // silence what the user relies on.
    bool m_bNotifications = true;
    CRouterList m_routerList;

private:
    // The values SaveSettings writes, as this client last read or wrote them.
    struct StoredValues {
        std::string centralSite;
        int listenPort = DEFAULT_LISTEN_PORT;
        bool rejectNewClients = false;
        bool notifications = true;
    };

    StoredValues Current() const;

    ProfileFile& m_profile;
    SystemProfile m_system;
    StoredValues m_stored;
    std::string m_strLoadError;
};
