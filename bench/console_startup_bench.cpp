// kov_console_startup_bench: the terminal front end's start-up as a whole process. Each run starts
// kovlogin --console over a fresh profile and times, from the fork, its first monitor log line
// ("Listening for Login requests ..."); then its input ends and, idle, it quits at once, and wait4
// gives its peak memory.
//
//   kov_console_startup_bench [runs]     (10 runs unless told)
#include "startup_runs.h"

#include <unistd.h>

#include <fstream>

namespace {

StartupRun StartOnce(const std::filesystem::path& folder) {
    const std::filesystem::path profile = folder / "KELDO.INI";
    // Port 0: the system picks one, so that no run ever meets a client that runs.
    std::ofstream(profile) << "[KOV]\r\nPrxPort=0\r\nCentralSite=127.0.0.1\r\n";

    int input[2];
    int output[2];
    if (pipe(input) != 0 || pipe(output) != 0) {
        return {};
    }
    const auto forked = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        for (int fd : {input[0], input[1], output[0], output[1]}) {
            close(fd);
        }
        execl(KOVLOGIN, KOVLOGIN, "--console", "--profile", profile.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(input[0]);
    close(output[1]);
    // End of input: the idle client quits without a question.
    auto endInput = [&input] {
        if (input[1] >= 0) {
            close(input[1]);
            input[1] = -1;
        }
    };
    const StartupRun run =
        TimeChild(child, output[0], forked, "Listening for Login requests", endInput);
    endInput();
    std::filesystem::remove(profile);
    return run;
}

} // namespace

int main(int argc, char* argv[]) {
    return RunStartupBench(argc, argv, {"kov_console_startup_bench", 50.0, 10.0}, StartOnce);
}
