// The administrator's profile: a KELDO.INI found the XDG way, whose "KOV" values lie under the
// user's own, whose "Trust" records are the managed routers, and whose "Policy" section locks
// settings and may allow the managed routers only. The client only ever reads it.
#pragma once

#include "settings/profile_document.h"
#include "settings/router_list.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The settings an administrator can lock, by their keys in section "KOV".
constexpr std::array<std::string_view, 4> LOCKABLE_SETTINGS = {"CentralSite", "PrxPort",
                                                               "RejectNewClients", "Notifications"};

// The names of Locked= as written: separated by commas or blanks, blanks around them dropped.
std::vector<std::string> LockedNames(std::string_view value);

class SystemProfile {
public:
    // No system profile: nothing managed, nothing locked.
    SystemProfile() = default;
    explicit SystemProfile(std::filesystem::path path);

    // kovlogin/KELDO.INI in the first folder of $XDG_CONFIG_DIRS (default /etc/xdg) that holds
    // one; empty when none does. Folders that are not absolute paths are skipped, as XDG says.
    static std::filesystem::path Find();

    // Reads the file once. One that cannot be read (no regular file, too large, unreadable)
    // manages and locks nothing; LoadError says why.
    void Load();

    const std::filesystem::path& Path() const { return m_path; }
    // Whether a file was read.
    bool WasRead() const { return m_bRead; }
    // What the user is told when the file could not be read; "" when it could or there is none.
    const std::string& LoadError() const { return m_strLoadError; }
    // The monitor log's line at start naming the file read; "" when none was.
    std::string ReadNotice() const;

    // The file as read: its "KOV" values are the defaults under the user's.
    const ProfileDocument& Document() const { return m_document; }
    // Whether the setting of that "KOV" key is locked (names compared without regard to case).
    bool IsLocked(std::string_view key) const;
    bool ManagedRoutersOnly() const { return m_bManagedRoutersOnly; }
    const std::vector<CRouterInfo>& ManagedRouters() const { return m_managedRouters; }

private:
    std::filesystem::path m_path;
    bool m_bRead = false;
    std::string m_strLoadError;
    ProfileDocument m_document;
    std::vector<std::string> m_locked; // lockable keys, spelt as LOCKABLE_SETTINGS spells them
    bool m_bManagedRoutersOnly = false;
    std::vector<CRouterInfo> m_managedRouters;
};
