/*
 * Ties a ProfileDocument to a path on disk: reads parse the file anew, and writes go through one
 * read, edit and replace step. No parsed document is kept between calls, so a getter sees the file
 * as it is at that moment. Reads and updates both leave their outcome in m_strLastError, which is
 * empty after a success.
 */
#include "settings/profile_file.h"

#include "settings/atomic_file.h"
#include "settings/file_error.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

ProfileFile::ProfileFile(fs::path path) : m_path(std::move(path)) {}

// A failed read gives an empty document, so the getters fall back to their defaults;
// m_strLastError tells that apart from a missing key. To read many values, call this once and
// query the result, as GetString and GetInt read the file on each call.
ProfileDocument ProfileFile::Read() const {
    std::error_code error;
    std::optional<std::string> bytes = ReadFileBytes(m_path, MAX_PROFILE_BYTES, &error);
    m_strLastError = bytes ? "" : FileErrorText(m_path.string(), error);
    return ProfileDocument(bytes.value_or(std::string()));
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key,
                                   std::string_view defaultValue) const {
    return Read().GetString(section, key, defaultValue);
}

int ProfileFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
    return Read().GetInt(section, key, defaultValue);
}

// The edit works on the text handed over by UpdateFileAtomically, not on an earlier Read. When it
// returns false, the empty optional and the error code report the refusal in place of new text.
bool ProfileFile::Update(const std::function<bool(ProfileDocument&)>& edit) {
    const FileEdit change = [&edit](const std::string& current,
                                    std::error_code* error) -> std::optional<std::string> {
        ProfileDocument document(current);
        if (!edit(document)) {
            *error = FileRefusal::VALUE_NOT_ON_ONE_LINE;
            return std::nullopt;
        }
        return document.Text();
    };
    // A new profile is private to the user: it holds the user's names.
    const ReplaceOptions options{.newFileMode = 0600, .makeFolders = true};
    std::error_code error;
    const bool written = UpdateFileAtomically(m_path, MAX_PROFILE_BYTES, change, options, &error);
    m_strLastError = written ? "" : FileErrorText(m_path.string(), error);
    return written;
}

bool ProfileFile::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
    // Capturing by reference is enough, since Update runs the edit before it returns.
    return Update(
        [&](ProfileDocument& document) { return document.SetString(section, key, value); });
}

bool ProfileFile::WriteInt(std::string_view section, std::string_view key, int value) {
    return Update([&](ProfileDocument& document) { return document.SetInt(section, key, value); });
}

namespace {

fs::path HomeFolder() {
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset; the user database comes next, and the current folder last.
    if (home != nullptr && *home != '\0')
        return home;
    const passwd* user = ::getpwuid(::getuid());
    return user != nullptr && user->pw_dir != nullptr ? fs::path(user->pw_dir) : fs::path(".");
}

} // namespace

fs::path DefaultProfilePath() {
    // A relative XDG_CONFIG_HOME is invalid by the XDG rules and is ignored.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // The null test has to come first, as a path cannot be built from a null pointer. An empty
    // variable is not absolute either, so it also leads to ".config" in the home folder.
    fs::path base = configHome != nullptr && fs::path(configHome).is_absolute()
                        ? fs::path(configHome)
                        : HomeFolder() / ".config";
    return base / "kovlogin" / "KELDO.INI";
}
