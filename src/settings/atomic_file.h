// Whole-file reads and crash-safe whole-file replacement, for the profile and the saved monitor
// log. The path is walked as the kernel walks it, refusing a link that another user planted in
// a shared folder (see path_walk.h); only regular files are read or replaced.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <system_error>

// The file's bytes; "" when it does not exist. std::nullopt, with the reason in `error`, when it
// exists but is no regular file, is larger than `maxBytes` (std::errc::file_too_large) or cannot
// be read, so that a writer never mistakes such a file for an empty one. A pipe or a device is
// never opened.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path, size_t maxBytes,
                                         std::error_code* error);

struct ReplaceOptions {
    mode_t newFileMode = 0600; // a file that did not exist; the umask applies
    bool makeFolders = false;  // make missing folders on the way
    // A file with other names (hard links) is rewritten in place, so that every name shows the
    // new bytes; that write is not crash-safe. Otherwise the new file takes the one name only.
    bool writeInPlaceWhenLinked = false;
};

// Writes the bytes to an unnamed file in the file's folder, flushes it to the disk and renames it
// over the file. Either the file holds all the new bytes or it is left as it was; nothing stays
// behind, not even when the process is killed while it writes (a temporary of a killed writer is
// cleared by the next write in that folder). The owner and mode of a file replaced are kept
// where the system lets us; a file that exists but may not be written is refused, as an open for
// writing would be. Symbolic links are followed to the file they name, a dangling one included.
bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                           const ReplaceOptions& options, std::error_code* error);

// Gives the new bytes for the file's current ones, or std::nullopt with the reason in `error`.
using FileEdit =
    std::function<std::optional<std::string>(const std::string& current, std::error_code* error)>;

// Read, edit and replace as one step against other programs doing the same: the file is locked
// (flock) from the read to the rename, and read again whenever another writer replaced it while
// this one waited. The wait is bounded (FileRefusal::LOCKED_TOO_LONG). A missing file is made
// empty first, so that there is one to lock. New bytes larger than `maxBytes` are refused, so that
// no file is written that the next read would refuse.
bool UpdateFileAtomically(const std::filesystem::path& path, size_t maxBytes, const FileEdit& edit,
                          const ReplaceOptions& options, std::error_code* error);
