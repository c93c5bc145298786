// kov_startup_bench: the desktop client's start-up beside the floor, a bare Qt program with a
// main window and a tray icon (kov_bare_qt_program), both whole processes under the offscreen
// platform. Each run starts kovlogin-desktop over a fresh profile on a port held for it, with
// --exit-after-startup, and the bare program, one after the other; each is timed from the fork
// to its "started" (the client's first log line is written by then) and to its exit, and wait4
// gives its processor time and peak memory.
//
//   kov_startup_bench [runs]     (10 pairs unless told)
#include "startup_runs.h"
#include "support/held_udp_port.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

// Runs `program` with `arguments` (a null-terminated list) on the offscreen platform, handed
// `listenSockets`, and times it to its "started".
StartupRun StartQtProgram(const char* program, const char* const* arguments,
                          const std::vector<int>& listenSockets = {}) {
    int output[2];
    if (pipe(output) != 0) {
        return {};
    }
    const auto forked = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        // The toolkit's remarks on the offscreen platform would drown the table.
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDERR_FILENO);
        close(output[0]);
        close(output[1]);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        HandOverInChild(listenSockets);
        execv(program, const_cast<char* const*>(arguments));
        _exit(127);
    }
    close(output[1]);
    return TimeChild(child, output[0], forked, "started\n");
}

StartupRun StartClient(const std::filesystem::path& folder) {
    const std::filesystem::path profile = folder / "KELDO.INI";
    const HeldUdpPort port;
    std::ofstream(profile) << "[KOV]\r\nPrxPort=" << port.Port() << "\r\n";
    const char* const arguments[] = {KOV_DESKTOP_PROGRAM, "--profile", profile.c_str(),
                                     "--exit-after-startup", nullptr};
    const StartupRun run = StartQtProgram(KOV_DESKTOP_PROGRAM, arguments, {port.Descriptor()});
    std::filesystem::remove(profile);
    return run;
}

StartupRun StartFloor(const std::filesystem::path&) {
    const char* const arguments[] = {KOV_BARE_QT_PROGRAM, nullptr};
    return StartQtProgram(KOV_BARE_QT_PROGRAM, arguments);
}

} // namespace

int main(int argc, char* argv[]) {
    return RunStartupComparison(argc, argv, {"kov_startup_bench", 1.3, 8.0}, StartClient,
                                StartFloor);
}
