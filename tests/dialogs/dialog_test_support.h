// What the dialog tests share: a log that keeps its lines, and settings on a profile file of
// their own in a fresh temporary folder.
#pragma once

#include "platform/monitor_log.h"
#include "settings/login_settings.h"
#include "settings/profile_file.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct RecordingLog : IMonitorLog {
    void AddText(const std::string& text, TextStyle style) override {
        lines.emplace_back(text, style);
    }
    std::vector<std::pair<std::string, TextStyle>> lines;
};

class TempSettings {
public:
    // With `systemProfile`, that text is the administrator's system profile, loaded.
    explicit TempSettings(const std::string& systemProfile = "")
        : m_dir(MakeTempDir()), profile(m_dir / "KELDO.INI"),
          settings(profile, SystemProfileAt(m_dir, systemProfile)) {
        if (!systemProfile.empty()) {
            settings.LoadSettings();
        }
    }
    ~TempSettings() { std::filesystem::remove_all(m_dir); }

    // Settings as a second run of the program would load them from the file.
    LoginSettings Reloaded() {
        LoginSettings again(profile);
        again.LoadSettings();
        return again;
    }

private:
    static std::filesystem::path SystemProfileAt(const std::filesystem::path& dir,
                                                 const std::string& text) {
        if (text.empty()) {
            return {};
        }
        std::ofstream(dir / "system.ini") << text;
        return dir / "system.ini";
    }

    static std::filesystem::path MakeTempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kov_dialogs_XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("no temporary folder");
        }
        return pattern;
    }

    std::filesystem::path m_dir;

public:
    ProfileFile profile;
    LoginSettings settings;
};
