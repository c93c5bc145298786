// KELDO.INI, read and written key by key with the semantics of the Windows private profile
// functions, so that files written on Windows read the same here.
#pragma once

#include "settings/profile_document.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// The most a profile may hold. Ten thousand trusted routers take about 2 MiB; a larger file is
// damage or not a profile at all, and is refused before it is read.
constexpr size_t MAX_PROFILE_BYTES = size_t{8} << 20;

class ProfileFile {
public:
    explicit ProfileFile(std::filesystem::path path);

    const std::filesystem::path& Path() const { return m_path; }

    // Section and key names match without regard to ASCII case. A missing file, section or key
    // gives the default.
    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view defaultValue) const;
    // The leading decimal number of the value (optionally signed); a value that does not start
    // with one reads as 0; a missing key or an empty value reads as the default.
    int GetInt(std::string_view section, std::string_view key, int defaultValue) const;

    // Replaces or adds one key, keeping every other line of the file in place. The file is
    // replaced atomically; false when it could not be written (the old file is then whole).
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInt(std::string_view section, std::string_view key, int value);

    // The whole file at once, for readers of many keys. A missing file reads as an empty one;
    // so does one that cannot be read (no regular file, too large, unreadable), and LastError
    // says why.
    ProfileDocument Read() const;
    // Several writes made as one, against other clients that write the same file: under the
    // file's lock `edit` changes the file as it is now, and the result replaces the file
    // atomically. Nothing is written when `edit` returns false, when the file exists but cannot
    // be read, or when the new file cannot be written; the result is then false.
    bool Update(const std::function<bool(ProfileDocument&)>& edit);

    // Why the last read or write failed, as "PATH: reason"; "" when it worked.
    const std::string& LastError() const { return m_strLastError; }

private:
    std::filesystem::path m_path;
    mutable std::string m_strLastError;
};

// $XDG_CONFIG_HOME/kovlogin/KELDO.INI, or ~/.config/kovlogin/KELDO.INI when it is unset.
std::filesystem::path DefaultProfilePath();
