/*
 * Replaces the running process by the desktop client, once a display and the client's executable
 * have been found. ExecDesktopClient tests the display first, then asks FindDesktopClient for the
 * path, then calls execv. Each step that fails ends in NotStarted, which prints the reason with a
 * hint at --console and gives the exit status 1.
 */
#include "console/desktop_launcher.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* DESKTOP_CLIENT = "kovlogin-desktop";
constexpr int EXIT_NOT_STARTED = 1;

bool IsExecutable(const fs::path& path) {
    // A directory that may be searched passes X_OK too, so it is ruled out separately.
    return ::access(path.c_str(), X_OK) == 0 && !fs::is_directory(path);
}

int NotStarted(const std::string& why) {
    std::fprintf(stderr,
                 "kovlogin: %s\n"
                 "kovlogin: kovlogin --console runs KOV Login in this terminal instead.\n",
                 why.c_str());
    return EXIT_NOT_STARTED;
}

bool HaveDisplay() {
    // Qt chooses its platform from these; with none of them it has no screen to open.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as not set.
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

} // namespace

std::string FindDesktopClient() {
    std::error_code error;
    // This link names the running executable whatever argv[0] or the working directory says. When
    // it cannot be read, only the folder fixed at build time is tried.
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        for (const fs::path& folder :
             {self.parent_path(), self.parent_path() / KOV_LIBEXEC_FROM_BIN}) {
            if (IsExecutable(folder / DESKTOP_CLIENT)) {
                return (folder / DESKTOP_CLIENT).lexically_normal();
            }
        }
    }
    fs::path installed = fs::path(KOV_LIBEXEC_DIR) / DESKTOP_CLIENT;
    return IsExecutable(installed) ? installed.string() : std::string();
}

int ExecDesktopClient(const std::string& profilePath) {
    if (!HaveDisplay()) {
        return NotStarted("no display for the desktop client (DISPLAY and WAYLAND_DISPLAY are "
                          "not set).");
    }
    const std::string client = FindDesktopClient();
    if (client.empty()) {
        return NotStarted(std::string("the desktop client ") + DESKTOP_CLIENT +
                          " is neither beside kovlogin nor in " + KOV_LIBEXEC_DIR + ".");
    }
    // The array borrows the characters of client and profilePath, which both outlive the execv
    // call.
    std::vector<const char*> argv = {client.c_str()};
    if (!profilePath.empty()) {
        argv.push_back("--profile");
        argv.push_back(profilePath.c_str());
    }
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    ::execv(client.c_str(), const_cast<char* const*>(argv.data()));
    return NotStarted("can't start " + client + ": " + std::strerror(errno) + ".");
}
