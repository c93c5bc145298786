// kov_console_startup_bench: the terminal front end's start-up as a whole process. Each run starts
// kovlogin --console over a fresh profile and times, from the fork, its first monitor log line
// ("Listening for Login requests ..."); then its input ends and, idle, it quits at once, and wait4
// gives its peak memory.
//
//   kov_console_startup_bench [runs]     (10 runs unless told)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kStartupTargetMs = 50.0;
constexpr double kMemoryTargetMb = 10.0;

struct Run {
    double startedMs = 0;
    double exitedMs = 0;
    double peakMb = 0;
    bool ok = false;
};

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

Run StartOnce(const std::filesystem::path& folder) {
    const std::filesystem::path profile = folder / "KELDO.INI";
    // Port 0: the system picks one, so that no run ever meets a client that runs.
    std::ofstream(profile) << "[KOV]\r\nPrxPort=0\r\nCentralSite=127.0.0.1\r\n";

    int input[2];
    int output[2];
    if (pipe(input) != 0 || pipe(output) != 0) {
        return {};
    }
    const Clock::time_point start = Clock::now();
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
    Run run;
    std::string said;
    char buffer[256];
    ssize_t got;
    while ((got = read(output[0], buffer, sizeof buffer)) > 0) {
        said.append(buffer, static_cast<size_t>(got));
        if (run.startedMs == 0 && said.find("Listening for Login requests") != std::string::npos) {
            run.startedMs = Milliseconds(Clock::now() - start);
            close(input[1]); // end of input: the idle client quits without a question
            input[1] = -1;
        }
    }
    if (input[1] >= 0) {
        close(input[1]);
    }
    close(output[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.exitedMs = Milliseconds(Clock::now() - start);
    run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.startedMs > 0;
    std::filesystem::remove(profile);
    return run;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kov-console-startup-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("kov_console_startup_bench: temporary folder");
        return 1;
    }
    std::vector<double> started;
    std::vector<double> exited;
    std::vector<double> peak;
    std::printf("%-5s %14s %14s %10s\n", "run", "started (ms)", "exited (ms)", "peak (MB)");
    for (int i = 0; i < runs; ++i) {
        Run run = StartOnce(pattern);
        if (!run.ok) {
            std::fprintf(stderr, "kov_console_startup_bench: run %d failed\n", i + 1);
            std::filesystem::remove_all(pattern);
            return 1;
        }
        std::printf("%-5d %14.1f %14.1f %10.1f\n", i + 1, run.startedMs, run.exitedMs, run.peakMb);
        started.push_back(run.startedMs);
        exited.push_back(run.exitedMs);
        peak.push_back(run.peakMb);
    }
    std::filesystem::remove_all(pattern);
    const double startedMedian = Median(started);
    const double peakMax = *std::max_element(peak.begin(), peak.end());
    std::printf("\nstart to first log line: median %.1f ms, min %.1f, max %.1f (target < %.0f)\n",
                startedMedian, *std::min_element(started.begin(), started.end()),
                *std::max_element(started.begin(), started.end()), kStartupTargetMs);
    std::printf("whole process: median %.1f ms\n", Median(exited));
    std::printf("peak memory: max %.1f MB (target < %.0f)\n", peakMax, kMemoryTargetMb);
    const bool met = startedMedian < kStartupTargetMs && peakMax < kMemoryTargetMb;
    std::printf("%s\n", met ? "targets met" : "TARGETS MISSED");
    return met ? 0 : 1;
}
