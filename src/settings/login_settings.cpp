/*
 * Loads the login settings from the user's profile laid over the system one, and writes changes
 * back key by key. LoadSettings keeps a copy of the four writable values in m_stored; SaveSettings
 * compares the members with it to tell what this client changed, and renews it after a successful
 * write. Both writers pass ProfileFile an edit that works on the document handed to it, not on the
 * one read at start.
 */
#include "settings/login_settings.h"

#include "settings/ascii_case.h"
#include "settings/profile_file.h"

namespace {

constexpr std::string_view kSection = "KOV";

using History = std::array<std::string, 5>;

std::string UserKey(size_t number) {
    return "User" + std::to_string(number);
}

History ReadHistory(const ProfileDocument& file) {
    History history;
    for (size_t i = 0; i < history.size(); ++i)
        history[i] = file.GetString(kSection, UserKey(i + 1), "");
    return history;
}

bool HoldsHistory(const ProfileDocument& file) {
    for (size_t i = 0; i < History().size(); ++i) {
        if (file.Find(kSection, UserKey(i + 1)))
            return true;
    }
    return false;
}

// With C named, A B C D E becomes C A B D E: `removed` is 2, so only places 2 and 1 take their
// neighbour's entry. A name not in the list leaves `removed` at 5, every entry moves down and the
// last drops out.
void MoveToTop(History& history, const std::string& name) {
    // The last equal entry is the one that goes: a history that somehow holds the name twice
    // keeps the earlier copy in its place.
    size_t removed = history.size();
    for (size_t i = 0; i < history.size(); ++i) {
        if (history[i] == name)
            removed = i;
    }
    // Runs from the end, so that an entry is copied down before its own place is overwritten.
    for (size_t i = history.size() - 1; i >= 1; --i) {
        if (i <= removed)
            history[i] = history[i - 1];
    }
    history[0] = name;
}

} // namespace

LoginSettings::LoginSettings(ProfileFile& profile, std::filesystem::path systemProfile)
    : m_routerList(profile), m_profile(profile), m_system(std::move(systemProfile)) {}

void LoginSettings::LoadSettings() {
    ProfileDocument file = m_profile.Read();
    m_strLoadError = m_profile.LastError().empty()
                         ? ""
                         : "Can't read the settings from " + m_profile.LastError() +
                               ". The defaults are used, and the file is left as it is.";
    m_system.Load();
    const ProfileDocument& system = m_system.Document();
    // A value the user's file holds is the user's, unless it is locked; else the system's.
    auto source = [&](std::string_view key) -> const ProfileDocument& {
        return m_system.IsLocked(key) || !file.Find(kSection, key) ? system : file;
    };
    m_strUserNames = ReadHistory(file);
    // An empty or missing value leaves the choice as it is; any text but "on" means off. An empty
    // value of the user's leaves the system's choice.
    auto choice = [&](std::string_view key) {
        std::string text = source(key).GetString(kSection, key, "");
        return text.empty() ? system.GetString(kSection, key, "") : text;
    };
    std::string reject = choice("RejectNewClients");
    if (!reject.empty())
        m_bRejectNewClients = EqualsIgnoringCase(reject, "ON");
    // The two tests are not alike: the text "yes" leaves new clients accepted and notifications
    // on.
    std::string notifications = choice("Notifications");
    if (!notifications.empty())
        m_bNotifications = !EqualsIgnoringCase(notifications, "OFF");
    m_strCentralSite = source("CentralSite").GetString(kSection, "CentralSite", "");
    m_nListenPort = source("PrxPort").GetInt(
        kSection, "PrxPort", system.GetInt(kSection, "PrxPort", DEFAULT_LISTEN_PORT));
    // Taken once all four members are set; earlier, the loaded values would look like the user's
    // changes and be written by the next save.
    m_stored = Current();
    m_routerList.Load(file);
}

LoginSettings::StoredValues LoginSettings::Current() const {
    return {m_strCentralSite, m_nListenPort, m_bRejectNewClients, m_bNotifications};
}

bool LoginSettings::SaveSettings() {
    const bool written = m_profile.Update([this](ProfileDocument& file) {
        const ProfileDocument& system = m_system.Document();
        auto store = [&](std::string_view key, bool changed, const std::string& value) {
            // A skipped key counts as stored, so that the chain of && below goes on to the next
            // one.
            if (m_system.IsLocked(key))
                return true;
            // An unchanged value is still written when neither profile holds the key: a port that
            // came from DEFAULT_LISTEN_PORT ends up in the file as 5656.
            if (!changed && (file.Find(kSection, key) || system.Find(kSection, key)))
                return true;
            return file.SetString(kSection, key, value);
        };
        return store("CentralSite", m_strCentralSite != m_stored.centralSite, m_strCentralSite) &&
               store("PrxPort", m_nListenPort != m_stored.listenPort,
                     std::to_string(m_nListenPort)) &&
               store("RejectNewClients", m_bRejectNewClients != m_stored.rejectNewClients,
                     m_bRejectNewClients ? "ON" : "OFF") &&
               store("Notifications", m_bNotifications != m_stored.notifications,
                     m_bNotifications ? "ON" : "OFF");
    });
    // After a failed write the old copy stays, so the same values still differ from it at the next
    // save.
    if (written)
        m_stored = Current();
    return written;
}

bool LoginSettings::RememberUserName(const std::string& name) {
    History history;
    // The edit assigns `history` from the start, and the outer variable carries the merged list
    // out to the member below.
    const bool written = m_profile.Update([&](ProfileDocument& file) {
        // A file without a history (a new one, or one removed meanwhile) takes this client's.
        history = HoldsHistory(file) ? ReadHistory(file) : m_strUserNames;
        MoveToTop(history, name);
        for (size_t i = 0; i < history.size(); ++i) {
            if (!file.SetString(kSection, UserKey(i + 1), history[i]))
                return false;
        }
        return true;
    });
    if (written)
        m_strUserNames = history;
    else
        MoveToTop(m_strUserNames, name);
    return written;
}
