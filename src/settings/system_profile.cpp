/*
 * Finds the administrator's profile, reads it and turns its policy section into locked keys, a
 * managed-only flag and router records that DecideTrust consults. Find only picks a path; until
 * Load has run on an object built with that path, the queries answer as if nothing were managed.
 */
#include "settings/system_profile.h"

#include "platform/visible_text.h"
#include "settings/ascii_case.h"
#include "settings/atomic_file.h"
#include "settings/file_error.h"
#include "settings/profile_file.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPolicy = "Policy";
constexpr std::string_view kDefaultConfigDirs = "/etc/xdg";

} // namespace

std::vector<std::string> LockedNames(std::string_view value) {
    std::vector<std::string> names;
    size_t at = 0;
    while (at < value.size()) {
        const size_t start = value.find_first_not_of(", \t", at);
        if (start == std::string_view::npos)
            break;
        // The last name has no separator after it, so npos is cut to the length: "PrxPort,,
        // Notifications" gives two names, the second running to the end.
        const size_t end = std::min(value.find_first_of(", \t", start), value.size());
        names.emplace_back(value.substr(start, end - start));
        at = end;
    }
    return names;
}

SystemProfile::SystemProfile(fs::path path) : m_path(std::move(path)) {}

fs::path SystemProfile::Find() {
    const char* variable = std::getenv("XDG_CONFIG_DIRS");
    const std::string_view dirs =
        variable != nullptr && *variable != '\0' ? std::string_view(variable) : kDefaultConfigDirs;
    size_t at = 0;
    // An empty last entry, as in "/a:", is still visited at at == size and skipped as not
    // absolute; end + 1 then passes the size and ends the loop.
    while (at <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', at), dirs.size());
        const fs::path folder(dirs.substr(at, end - at));
        at = end + 1;
        if (!folder.is_absolute())
            continue;
        const fs::path candidate = folder / "kovlogin" / "KELDO.INI";
        // symlink_status doesn't follow links, so a dangling link counts as present too.
        std::error_code error;
        // Whatever is there is taken, so that a file that cannot be read is reported rather than
        // passed over for one of lower rank.
        if (fs::symlink_status(candidate, error).type() != fs::file_type::not_found && !error)
            return candidate;
    }
    return {};
}

// Starts from a fresh object with the same path, so a repeated load keeps no locks, routers or
// error from the one before.
void SystemProfile::Load() {
    *this = SystemProfile(m_path);
    if (m_path.empty())
        return;
    std::error_code error;
    std::optional<std::string> bytes = ReadFileBytes(m_path, MAX_PROFILE_BYTES, &error);
    if (!bytes) {
        // The administrator's settings are then missing, as they are on a machine without them.
        m_strLoadError = "Can't read the system profile " +
                         VisibleText(FileErrorText(m_path.string(), error)) +
                         ". Nothing in it is used.";
        return;
    }
    m_bRead = true;
    m_document = ProfileDocument(*bytes);
    // Names outside LOCKABLE_SETTINGS are dropped; "prxport" is stored as "PrxPort".
    for (const std::string& name : LockedNames(m_document.GetString(kPolicy, "Locked", ""))) {
        for (std::string_view key : LOCKABLE_SETTINGS) {
            if (EqualsIgnoringCase(name, key))
                m_locked.emplace_back(key);
        }
    }
    // Only "ON", in either case, restricts the routers; a missing key or "1" leaves the flag
    // false.
    m_bManagedRoutersOnly =
        EqualsIgnoringCase(m_document.GetString(kPolicy, "ManagedRoutersOnly", ""), "ON");
    m_managedRouters = ReadRouterRecords(m_document);
}

std::string SystemProfile::ReadNotice() const {
    return m_bRead ? "System profile: " + VisibleText(m_path.string()) : "";
}

bool SystemProfile::IsLocked(std::string_view key) const {
    for (const std::string& locked : m_locked) {
        if (EqualsIgnoringCase(locked, key))
            return true;
    }
    return false;
}
