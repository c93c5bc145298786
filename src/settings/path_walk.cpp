/*
 * Resolves a path in user space, one part at a time, relative to an open descriptor of the folder
 * reached so far. The parts still to walk wait in a queue; a symbolic link puts the parts of its
 * target at the front, so they are walked before the rest of the path. The walk ends at the last
 * part that is not a link, and hands over the folder's descriptor with that name, whether the file
 * exists or not.
 */
#include "settings/path_walk.h"

#include "settings/file_error.h"

#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The kernel gives up after as many links on one walk.
constexpr int kMaxLinksFollowed = 40;

// Has to be called before another system call can change errno.
std::error_code LastError() {
    return {errno, std::system_category()};
}

// The names of a path's parts; "a//b/" gives a and b.
void PushParts(std::deque<std::string>* parts, const std::string& path) {
    // Collected apart and inserted in one go, which keeps their order: x/y put before a waiting b
    // gives x, y, b. A leading slash leaves no trace, so the caller has to start at the root
    // itself.
    std::deque<std::string> own;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > start)
            own.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    parts->insert(parts->begin(), own.begin(), own.end());
}

// The name was looked at before it is opened here. If a link took the folder's place in between,
// O_NOFOLLOW keeps it from being followed and O_DIRECTORY makes the open fail. O_PATH needs no
// read permission on the folder.
UniqueFd OpenFolder(int at, const char* name) {
    return UniqueFd(::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// protected_symlinks: in a sticky folder that others may write, only the links of the follower
// and of the folder's owner are followed.
bool MayFollow(int folder, const struct stat& link) {
    struct stat holder {};
    // A folder whose mode cannot be learned counts as one where the link may not be followed.
    if (::fstat(folder, &holder) != 0)
        return false;
    const bool shared = (holder.st_mode & S_ISVTX) != 0 && (holder.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == holder.st_uid;
}

std::optional<std::string> ReadLink(int folder, const std::string& name) {
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(folder, name.c_str(), target.data(), target.size());
    // readlinkat cuts a long target without an error, so a full buffer cannot be told from a cut
    // one and is refused.
    if (length < 0 || static_cast<size_t>(length) >= target.size())
        return std::nullopt;
    target.resize(static_cast<size_t>(length));
    return target;
}

} // namespace

std::optional<FileInFolder> WalkToFile(const std::filesystem::path& path, bool makeFolders,
                                       std::error_code* error) {
    auto fail = [error](std::error_code why) -> std::optional<FileInFolder> {
        *error = why;
        return std::nullopt;
    };
    const std::string text = path.string();
    if (text.empty())
        return fail(std::make_error_code(std::errc::no_such_file_or_directory));
    // Tested on the text, because PushParts drops the trailing slash.
    if (text.back() == '/')
        return fail(std::make_error_code(std::errc::is_a_directory));

    UniqueFd folder = OpenFolder(AT_FDCWD, text.front() == '/' ? "/" : ".");
    if (!folder.Valid())
        return fail(LastError());
    std::deque<std::string> parts;
    PushParts(&parts, text);
    int linksFollowed = 0;
    while (!parts.empty()) {
        const std::string name = parts.front();
        parts.pop_front();
        const bool last = parts.empty();
        if (name == "." || name == "..") {
            if (last)
                return fail(std::make_error_code(std::errc::is_a_directory));
            // The kernel resolves ".." from the folder really reached, so after a link it is the
            // parent of the link's target, not the part written before it.
            folder = OpenFolder(folder.Get(), name.c_str());
            if (!folder.Valid())
                return fail(LastError());
            continue;
        }

        struct stat info {};
        if (::fstatat(folder.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return fail(LastError());
            // A missing last part is a result, not an error: the caller may want to create the
            // file. A dangling link gets here too, through the name it points to.
            if (last)
                return FileInFolder{std::move(folder), name};
            if (!makeFolders)
                return fail(LastError());
            // EEXIST means that something else made the name since the look above; OpenFolder then
            // fails unless it is a folder.
            if (::mkdirat(folder.Get(), name.c_str(), 0777) != 0 && errno != EEXIST)
                return fail(LastError());
            folder = OpenFolder(folder.Get(), name.c_str());
            if (!folder.Valid())
                return fail(LastError());
            continue;
        }

        if (S_ISLNK(info.st_mode)) {
            // Also what ends a link that leads back to itself: 40 links are followed, the next is
            // refused.
            if (++linksFollowed > kMaxLinksFollowed)
                return fail(std::make_error_code(std::errc::too_many_symbolic_link_levels));
            if (!MayFollow(folder.Get(), info))
                return fail(FileRefusal::FOREIGN_LINK_IN_SHARED_FOLDER);
            std::optional<std::string> target = ReadLink(folder.Get(), name);
            if (!target || target->empty())
                return fail(target ? std::make_error_code(std::errc::no_such_file_or_directory)
                                   : LastError());
            // A link that ends in "/" names a folder, as a path would.
            if (last && target->back() == '/')
                return fail(std::make_error_code(std::errc::is_a_directory));
            // A relative target goes on from the folder that holds the link, which `folder` still
            // is.
            if (target->front() == '/') {
                folder = OpenFolder(AT_FDCWD, "/");
                if (!folder.Valid())
                    return fail(LastError());
            }
            PushParts(&parts, *target);
            continue;
        }

        // The type is not looked at here: a folder or a pipe is handed over as well.
        if (last)
            return FileInFolder{std::move(folder), name};
        folder = OpenFolder(folder.Get(), name.c_str());
        if (!folder.Valid())
            return fail(LastError());
    }
    // Every part was "." or "..", or a link led to "/": the path names a folder.
    return fail(std::make_error_code(std::errc::is_a_directory));
}
