/*
 * Gives refusals that have no errno value a std::error_code of their own, and joins a path to the
 * text of such a code or of a system one.
 */
#include "settings/file_error.h"

namespace {

class FileRefusalCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "kovlogin file"; }

    std::string message(int value) const override {
        switch (static_cast<FileRefusal>(value)) {
        case FileRefusal::NOT_REGULAR_FILE:
            return "Not a regular file";
        case FileRefusal::FOREIGN_LINK_IN_SHARED_FOLDER:
            return "A symbolic link of another user in a shared folder: not followed";
        case FileRefusal::LOCKED_TOO_LONG:
            return "Another program has kept it locked for too long";
        case FileRefusal::VALUE_NOT_ON_ONE_LINE:
            return "A name or value does not fit on one line of the file";
        }
        return "Unknown error";
    }
};

} // namespace

std::error_code make_error_code(FileRefusal refusal) {
    // std::error_code keeps a pointer to its category and compares categories by address, so there
    // has to be one object that outlives the codes made from it.
    static const FileRefusalCategory category;
    return {static_cast<int>(refusal), category};
}

std::string FileErrorText(const std::string& path, std::error_code error) {
    return path + ": " + error.message();
}
