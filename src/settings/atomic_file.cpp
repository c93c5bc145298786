#include "settings/atomic_file.h"

#include "settings/file_error.h"
#include "settings/path_walk.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// How long a writer waits for another to finish; a save takes milliseconds.
constexpr auto kLockWait = std::chrono::seconds(3);
constexpr auto kLockRetry = std::chrono::milliseconds(5);

// Temporary names are short and the same for every file, so that a file name of the system's
// full length can be replaced: ".kovlogin.PID.tmp", or ".kovlogin.PID.N.tmp" where the file
// system has no unnamed files.
constexpr std::string_view kTemporaryPrefix = ".kovlogin.";
constexpr std::string_view kTemporarySuffix = ".tmp";

std::error_code LastError() {
    return {errno, std::system_category()};
}

bool Fail(std::error_code* error, std::error_code why) {
    *error = why;
    return false;
}

std::string TemporaryName(const std::string& middle) {
    return std::string(kTemporaryPrefix) + std::to_string(::getpid()) + middle +
           std::string(kTemporarySuffix);
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A file that is there but may not be used: anything but a regular file.
std::error_code Unusable(const struct stat& info) {
    if (S_ISDIR(info.st_mode))
        return std::make_error_code(std::errc::is_a_directory);
    return FileRefusal::NOT_REGULAR_FILE;
}

// The new file's bytes, with the owner and permissions of the file it replaces, synced to the
// disk. Giving a file away needs root; elsewhere it stays this user's.
bool FillNewFile(int fd, const struct stat* replaced, std::string_view bytes) {
    if (replaced != nullptr) {
        if (::fchown(fd, replaced->st_uid, replaced->st_gid) != 0 && errno != EPERM)
            return false;
        // After the owner: a change of owner clears the set-id bits.
        if (::fchmod(fd, replaced->st_mode & 07777) != 0)
            return false;
    }
    return WriteAll(fd, bytes) && ::fsync(fd) == 0;
}

// Writes the new file with no name in the folder and names it `temporary` only once it is
// complete, so that a process killed while it writes leaves nothing behind. False with errno
// EOPNOTSUPP where the file system has no unnamed files or /proc is not mounted.
bool WriteUnnamed(const FileInFolder& file, const struct stat* replaced, std::string_view bytes,
                  mode_t mode, const std::string& temporary) {
    UniqueFd fd(::openat(file.folder.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (!fd.Valid()) {
        if (errno == EISDIR || errno == EINVAL)
            errno = EOPNOTSUPP;
        return false;
    }
    if (!FillNewFile(fd.Get(), replaced, bytes))
        return false;
    // A file of that name can only be left by a killed process that had our number.
    ::unlinkat(file.folder.Get(), temporary.c_str(), 0);
    const std::string self = "/proc/self/fd/" + std::to_string(fd.Get());
    if (::linkat(AT_FDCWD, self.c_str(), file.folder.Get(), temporary.c_str(), AT_SYMLINK_FOLLOW) !=
        0) {
        if (errno == ENOENT)
            errno = EOPNOTSUPP;
        return false;
    }
    if (!fd.Close()) {
        const int closeError = errno;
        ::unlinkat(file.folder.Get(), temporary.c_str(), 0);
        errno = closeError;
        return false;
    }
    return true;
}

// The same under a temporary name from the start, for file systems without unnamed files.
bool WriteNamed(const FileInFolder& file, const struct stat* replaced, std::string_view bytes,
                mode_t mode, std::string* temporary) {
    UniqueFd fd;
    for (int attempt = 0; !fd.Valid(); ++attempt) {
        *temporary = TemporaryName("." + std::to_string(attempt));
        fd = UniqueFd(::openat(file.folder.Get(), temporary->c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!fd.Valid() && (errno != EEXIST || attempt == 100))
            return false;
    }
    if (FillNewFile(fd.Get(), replaced, bytes) && fd.Close())
        return true;
    const int writeError = errno;
    ::unlinkat(file.folder.Get(), temporary->c_str(), 0);
    errno = writeError;
    return false;
}

// Temporaries that writers killed just before their rename left behind: this user's, of a
// process that no longer runs. A live writer's file is left alone.
void RemoveStrayTemporaries(int folder) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix))
            continue;
        const std::string_view rest = name.substr(kTemporaryPrefix.size());
        const size_t digits = rest.find_first_not_of("0123456789");
        if (digits == 0 || digits == std::string_view::npos || rest[digits] != '.')
            continue;
        const pid_t writer = static_cast<pid_t>(std::strtol(rest.data(), nullptr, 10));
        struct stat info {};
        if (writer > 0 && ::kill(writer, 0) != 0 && errno == ESRCH &&
            ::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
}

// The rename itself must reach the disk too, or a crash could bring back the old file.
void SyncFolder(int folder) {
    UniqueFd fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Valid())
        ::fsync(fd.Get());
}

// For a file with several names: the new bytes into the file itself.
bool WriteInPlace(const FileInFolder& file, const struct stat& checked, std::string_view bytes,
                  std::error_code* error) {
    UniqueFd fd(::openat(file.folder.Get(), file.name.c_str(),
                         O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0)
        return Fail(error, LastError());
    if (!SameFile(info, checked))
        return Fail(error, std::make_error_code(std::errc::resource_unavailable_try_again));
    if (!WriteAll(fd.Get(), bytes) ||
        ::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd.Get()) != 0 ||
        !fd.Close())
        return Fail(error, LastError());
    return true;
}

bool ReplaceIn(const FileInFolder& file, std::string_view bytes, const ReplaceOptions& options,
               std::error_code* error) {
    const int folder = file.folder.Get();
    struct stat replaced {};
    const bool exists = ::fstatat(folder, file.name.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT)
        return Fail(error, LastError());
    if (exists) {
        if (!S_ISREG(replaced.st_mode))
            return Fail(error, Unusable(replaced));
        // Renaming over a file would succeed where opening it for writing is refused.
        if (::faccessat(folder, file.name.c_str(), W_OK, AT_EACCESS) != 0)
            return Fail(error, LastError());
        if (replaced.st_nlink > 1 && options.writeInPlaceWhenLinked)
            return WriteInPlace(file, replaced, bytes, error);
    }

    const struct stat* owner = exists ? &replaced : nullptr;
    std::string temporary = TemporaryName("");
    if (!WriteUnnamed(file, owner, bytes, options.newFileMode, temporary) &&
        (errno != EOPNOTSUPP || !WriteNamed(file, owner, bytes, options.newFileMode, &temporary)))
        return Fail(error, LastError());
    if (::renameat(folder, temporary.c_str(), folder, file.name.c_str()) != 0) {
        const std::error_code why = LastError();
        ::unlinkat(folder, temporary.c_str(), 0);
        return Fail(error, why);
    }
    SyncFolder(folder);
    RemoveStrayTemporaries(folder);
    return true;
}

// Reads what is open in `fd`, at most `maxBytes`.
std::optional<std::string> ReadAll(int fd, size_t maxBytes, std::error_code* error) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *error = LastError();
            return std::nullopt;
        }
        if (got == 0)
            return bytes;
        if (bytes.size() + static_cast<size_t>(got) > maxBytes) {
            *error = std::make_error_code(std::errc::file_too_large);
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

// Opens the regular file for reading without opening anything else: a pipe would block and a
// device could act on the open. With `create`, a missing file is made empty.
UniqueFd OpenRegular(const FileInFolder& file, size_t maxBytes, bool create,
                     std::error_code* error) {
    struct stat info {};
    if (::fstatat(file.folder.Get(), file.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(info.st_mode)) {
            *error = Unusable(info);
            return {};
        }
    } else if (errno != ENOENT || !create) {
        *error = LastError();
        return {};
    }
    UniqueFd fd(::openat(file.folder.Get(), file.name.c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0),
                         0600));
    if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0) {
        *error = errno == ELOOP ? std::error_code(FileRefusal::NOT_REGULAR_FILE) : LastError();
        return {};
    }
    if (!S_ISREG(info.st_mode)) {
        *error = Unusable(info);
        return {};
    }
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        *error = std::make_error_code(std::errc::file_too_large);
        return {};
    }
    return fd;
}

// Waits for the lock of the file open in `fd`: false when the wait ran out.
bool LockExclusively(int fd, std::chrono::steady_clock::time_point deadline) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return true; // no locks here (some network file systems): the re-read still helps
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kLockRetry);
    }
    return true;
}

} // namespace

std::optional<std::string> ReadFileBytes(const fs::path& path, size_t maxBytes,
                                         std::error_code* error) {
    std::optional<FileInFolder> file = WalkToFile(path, false, error);
    if (!file)
        return *error == std::errc::no_such_file_or_directory ? std::optional<std::string>("")
                                                              : std::nullopt;
    UniqueFd fd = OpenRegular(*file, maxBytes, false, error);
    if (!fd.Valid())
        return *error == std::errc::no_such_file_or_directory ? std::optional<std::string>("")
                                                              : std::nullopt;
    return ReadAll(fd.Get(), maxBytes, error);
}

bool ReplaceFileAtomically(const fs::path& path, std::string_view bytes,
                           const ReplaceOptions& options, std::error_code* error) {
    std::optional<FileInFolder> file = WalkToFile(path, options.makeFolders, error);
    return file && ReplaceIn(*file, bytes, options, error);
}

bool UpdateFileAtomically(const fs::path& path, size_t maxBytes, const FileEdit& edit,
                          const ReplaceOptions& options, std::error_code* error) {
    std::optional<FileInFolder> file = WalkToFile(path, options.makeFolders, error);
    if (!file)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    for (;;) {
        UniqueFd fd = OpenRegular(*file, maxBytes, true, error);
        if (!fd.Valid())
            return false;
        if (!LockExclusively(fd.Get(), deadline))
            return Fail(error, FileRefusal::LOCKED_TOO_LONG);
        // The lock is the file's: when another writer replaced the file while this one waited,
        // the lock is of a file that has no name any more.
        struct stat locked {};
        struct stat named {};
        if (::fstat(fd.Get(), &locked) != 0)
            return Fail(error, LastError());
        if (::fstatat(file->folder.Get(), file->name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !SameFile(locked, named)) {
            if (std::chrono::steady_clock::now() >= deadline)
                return Fail(error, FileRefusal::LOCKED_TOO_LONG);
            continue;
        }
        std::optional<std::string> current = ReadAll(fd.Get(), maxBytes, error);
        if (!current)
            return false;
        std::optional<std::string> next = edit(*current, error);
        if (!next)
            return false;
        if (next->size() > maxBytes)
            return Fail(error, std::make_error_code(std::errc::file_too_large));
        return ReplaceIn(*file, *next, options, error);
    }
}
