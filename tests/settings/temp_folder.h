// A fresh folder per test, removed with all it holds afterwards, and whole-file helpers for
// checking what the profile writer left on the disk.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

// The constructor makes the folder and the destructor removes it, so the object must outlive
// whatever still uses files under Path(). Copying is deleted because two owners would each remove
// the same folder.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kov-settings-XXXXXX");
        // mkdtemp writes the unique name over the six X's, so it needs the string's own writable
        // buffer.
        m_path = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // With an error_code a failed removal is dropped instead of being thrown out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

    std::set<std::string> FileNames() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            names.insert(entry.path().filename().string());
        return names;
    }

private:
    std::filesystem::path m_path;
};

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}
