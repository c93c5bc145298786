#include "settings/login_settings.h"

#include "settings/ascii_case.h"
#include "settings/profile_file.h"

namespace {

constexpr std::string_view kSection = "KOV";

std::string UserKey(size_t number) {
    return "User" + std::to_string(number);
}

} // namespace

LoginSettings::LoginSettings(ProfileFile& profile) : m_routerList(profile), m_profile(profile) {}

void LoginSettings::LoadSettings() {
    ProfileDocument file = m_profile.Read();
    m_strLoadError = m_profile.LastError().empty()
                         ? ""
                         : "Can't read the settings from " + m_profile.LastError() +
                               ". The defaults are used, and the file is left as it is.";
    for (size_t i = 0; i < m_strUserNames.size(); ++i)
        m_strUserNames[i] = file.GetString(kSection, UserKey(i + 1), "");
    // An empty or missing value leaves the choice as it is; any text but "on" means off.
    std::string reject = file.GetString(kSection, "RejectNewClients", "");
    if (!reject.empty())
        m_bRejectNewClients = EqualsIgnoringCase(reject, "ON");
    std::string notifications = file.GetString(kSection, "Notifications", "");
    if (!notifications.empty())
        m_bNotifications = !EqualsIgnoringCase(notifications, "OFF");
    m_strCentralSite = file.GetString(kSection, "CentralSite", "");
    m_nListenPort = file.GetInt(kSection, "PrxPort", DEFAULT_LISTEN_PORT);
    m_routerList.Load();
}

bool LoginSettings::SaveSettings() {
    return m_profile.Update([this](ProfileDocument& file) {
        return file.SetString(kSection, "CentralSite", m_strCentralSite) &&
               file.SetInt(kSection, "PrxPort", m_nListenPort) &&
               file.SetString(kSection, "RejectNewClients", m_bRejectNewClients ? "ON" : "OFF") &&
               file.SetString(kSection, "Notifications", m_bNotifications ? "ON" : "OFF");
    });
}

bool LoginSettings::RememberUserName(const std::string& name) {
    // The last equal entry is the one that goes: a history that somehow holds the name twice
    // keeps the earlier copy in its place.
    size_t removed = m_strUserNames.size();
    for (size_t i = 0; i < m_strUserNames.size(); ++i) {
        if (m_strUserNames[i] == name)
            removed = i;
    }
    for (size_t i = m_strUserNames.size() - 1; i >= 1; --i) {
        if (i <= removed)
            m_strUserNames[i] = m_strUserNames[i - 1];
    }
    m_strUserNames[0] = name;

    return m_profile.Update([this](ProfileDocument& file) {
        for (size_t i = 0; i < m_strUserNames.size(); ++i) {
            if (!file.SetString(kSection, UserKey(i + 1), m_strUserNames[i]))
                return false;
        }
        return true;
    });
}
