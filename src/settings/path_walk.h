// Finding the file a path names, the way the kernel does, one folder at a time, so that what is
// then read or replaced is the file that was checked, and a link that another user planted is
// not followed.
#pragma once

#include "settings/unique_fd.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

// A file as its folder holds it: the folder open (O_PATH) and the file's name there. The file
// need not exist.
struct FileInFolder {
    UniqueFd folder;
    std::string name;
};

// Walks `path` and every symbolic link on the way, the last one included, and gives the folder
// that holds the file and its name there. A link in a sticky folder that everybody may write
// (/tmp) is followed only when it belongs to this user or to the folder's owner: the kernel's
// protected-symlinks rule, which a walk in user space would get around otherwise. Missing
// folders on the way are made when `makeFolders`, else they are ENOENT.
std::optional<FileInFolder> WalkToFile(const std::filesystem::path& path, bool makeFolders,
                                       std::error_code* error);
