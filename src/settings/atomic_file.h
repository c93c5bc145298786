// Whole-file reads and crash-safe whole-file replacement, for the profile file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The file's bytes; "" when it does not exist; std::nullopt when it exists but cannot be read,
// so that a writer never mistakes an unreadable file for an empty one.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

// Writes the bytes to a temporary file in the same folder, flushes it to the disk and renames
// it over the file, creating the folder when needed. Either the file holds all the new bytes or
// it is left as it was, and no temporary file stays behind; where the file system has unnamed
// files, not even when the process is killed while it writes. A symbolic link is followed, so
// that the file it points at is the one replaced.
bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes);
