// Why a file was refused: the cases that have no system error number. They travel in a
// std::error_code beside the system's own, so that every failure reads "PATH: reason".
#pragma once

#include <string>
#include <system_error>

enum class FileRefusal {
    NOT_REGULAR_FILE = 1,
    FOREIGN_LINK_IN_SHARED_FOLDER,
    LOCKED_TOO_LONG,
    VALUE_NOT_ON_ONE_LINE,
};

std::error_code make_error_code(FileRefusal refusal);

template <> struct std::is_error_code_enum<FileRefusal> : std::true_type {};

// "PATH: reason", as the client reports a file it could not use.
std::string FileErrorText(const std::string& path, std::error_code error);
