#include "settings/atomic_file.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// The new file's bytes, with the permissions of the file it replaces (a new one stays private
// to the user, 0600, since it holds the user's names), synced to the disk.
bool FillNewFile(int fd, const fs::path& target, std::string_view bytes) {
    struct stat old {};
    bool ok = ::stat(target.c_str(), &old) != 0 || ::fchmod(fd, old.st_mode & 07777) == 0;
    return ok && WriteAll(fd, bytes) && ::fsync(fd) == 0;
}

// Writes the new file with no name in the folder and names it `temporary` only once it is
// complete, so that a process killed while it writes leaves no stray file behind. False, with
// nothing left behind, where the file system has no unnamed files or /proc is not mounted.
bool WriteUnnamed(const fs::path& folder, const fs::path& target, const std::string& temporary,
                  std::string_view bytes) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = FillNewFile(fd, target, bytes);
    if (ok) {
        // A file of that name can only be left by a killed process that had our number.
        ::unlink(temporary.c_str());
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        ok = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0;
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

// The same under a temporary name from the start, for file systems without unnamed files.
bool WriteNamed(const fs::path& target, std::string* temporary, std::string_view bytes) {
    *temporary += ".XXXXXX";
    int fd = ::mkostemp(temporary->data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = FillNewFile(fd, target, bytes);
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(temporary->c_str());
    return ok;
}

// Temporary files that writers killed just before their rename left behind: ".NAME.PID", or
// ".NAME.PID.XXXXXX", of a process that no longer runs. A live writer's file is left alone.
void RemoveStrayTemporaries(const fs::path& folder, const std::string& name) {
    const std::string prefix = "." + name + ".";
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string file = entry.path().filename().string();
        if (!file.starts_with(prefix))
            continue;
        const std::string rest = file.substr(prefix.size());
        const size_t digits = rest.find_first_not_of("0123456789");
        if (digits == 0 || (digits != std::string::npos && rest[digits] != '.'))
            continue;
        const pid_t writer = static_cast<pid_t>(std::strtol(rest.c_str(), nullptr, 10));
        if (writer > 0 && ::kill(writer, 0) != 0 && errno == ESRCH)
            ::unlink(entry.path().c_str());
    }
}

// The rename itself must reach the disk too, or a crash could bring back the old file.
void SyncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

std::optional<std::string> ReadFileBytes(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? std::optional<std::string>("") : std::nullopt;
    std::string bytes;
    char buffer[8192];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ::close(fd);
            return got == 0 ? std::optional<std::string>(std::move(bytes)) : std::nullopt;
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

bool ReplaceFileAtomically(const fs::path& path, std::string_view bytes) {
    std::error_code error;
    fs::path target = path;
    if (fs::symlink_status(path, error).type() == fs::file_type::symlink) {
        target = fs::weakly_canonical(path, error);
        if (error)
            return false;
    }
    fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    fs::create_directories(folder, error);
    if (error)
        return false;

    std::string temporary =
        (folder / ("." + target.filename().string() + "." + std::to_string(::getpid()))).string();
    if (!WriteUnnamed(folder, target, temporary, bytes) && !WriteNamed(target, &temporary, bytes))
        return false;
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    SyncFolder(folder);
    RemoveStrayTemporaries(folder, target.filename().string());
    return true;
}
