// kov_startup_bench: the desktop client's start-up as a whole process, under the offscreen
// platform. Each run starts kovlogin-desktop over a fresh profile on a free port with
// --exit-after-startup and times, from the fork, the moment it reports that start-up is done
// (its first log line is written by then), then its whole life; wait4 gives its peak memory.
//
//   kov_startup_bench [runs]     (10 runs unless told)
#include "startup_runs.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace {

unsigned FreePort() {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    socklen_t length = sizeof local;
    bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    close(fd);
    return ntohs(local.sin_port);
}

StartupRun StartOnce(const std::filesystem::path& folder) {
    const std::filesystem::path profile = folder / "KELDO.INI";
    std::ofstream(profile) << "[KOV]\r\nPrxPort=" << FreePort() << "\r\n";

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
        execl(KOV_DESKTOP_PROGRAM, KOV_DESKTOP_PROGRAM, "--profile", profile.c_str(),
              "--exit-after-startup", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    const StartupRun run = TimeChild(child, output[0], forked, "started\n");
    std::filesystem::remove(profile);
    return run;
}

} // namespace

int main(int argc, char* argv[]) {
    return RunStartupBench(argc, argv, {"kov_startup_bench", 300.0, 80.0}, StartOnce);
}
