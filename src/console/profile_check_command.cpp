/*
 * Checks a profile file and writes each finding to `out` as path, line number, severity and text,
 * then a summary line. A file that is missing or cannot be read gets a single error line instead.
 * The result, which main returns as the exit status, is 1 for such a file or for at least one
 * error, else 0.
 */
#include "console/profile_check_command.h"

#include "platform/visible_text.h"
#include "settings/atomic_file.h"
#include "settings/file_error.h"
#include "settings/profile_check.h"
#include "settings/profile_file.h"

#include <filesystem>

int CheckProfileFile(const std::string& path, std::FILE* out) {
    const std::string shown = VisibleText(path);
    std::error_code error;
    // The client takes a missing profile as an empty one; a check of one is a mistyped name.
    if (std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found)
        error = std::make_error_code(std::errc::no_such_file_or_directory);
    // Stays empty when the name was not found, so both failures share the report below.
    std::optional<std::string> text;
    if (!error)
        text = ReadFileBytes(path, MAX_PROFILE_BYTES, &error);
    if (!text) {
        std::fprintf(out, "%s: error: %s\n", shown.c_str(),
                     VisibleText(FileErrorText(path, error)).c_str());
        return 1;
    }
    int errors = 0;
    int warnings = 0;
    for (const ProfileFinding& finding : CheckProfile(*text)) {
        const bool isError = finding.severity == ProfileFinding::Severity::ERROR;
        (isError ? errors : warnings)++;
        std::fprintf(out, "%s:%zu: %s: %s\n", shown.c_str(), finding.line,
                     isError ? "error" : "warning", finding.text.c_str());
    }
    // One error and two warnings end as "1 error, 2 warnings".
    if (errors == 0 && warnings == 0)
        std::fprintf(out, "%s: read as written\n", shown.c_str());
    else
        std::fprintf(out, "%s: %d error%s, %d warning%s\n", shown.c_str(), errors,
                     errors == 1 ? "" : "s", warnings, warnings == 1 ? "" : "s");
    // Warnings alone do not fail the check.
    return errors == 0 ? 0 : 1;
}
