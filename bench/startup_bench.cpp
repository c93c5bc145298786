// kov_startup_bench: the desktop client's start-up as a whole process, under the offscreen
// platform. Each run starts kovlogin-desktop over a fresh profile on a free port with
// --exit-after-startup and times, from the fork, the moment it reports that start-up is done
// (its first log line is written by then), then its whole life; wait4 gives its peak memory.
//
//   kov_startup_bench [runs]     (10 runs unless told)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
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

constexpr double kStartupTargetMs = 300.0;
constexpr double kMemoryTargetMb = 80.0;

struct Run {
    double startedMs = 0;
    double exitedMs = 0;
    double peakMb = 0;
    bool ok = false;
};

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

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

Run StartOnce(const std::filesystem::path& folder) {
    const std::filesystem::path profile = folder / "KELDO.INI";
    std::ofstream(profile) << "[KOV]\r\nPrxPort=" << FreePort() << "\r\n";

    int output[2];
    if (pipe(output) != 0) {
        return {};
    }
    const Clock::time_point start = Clock::now();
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
    Run run;
    std::string said;
    char buffer[64];
    ssize_t got;
    while ((got = read(output[0], buffer, sizeof buffer)) > 0) {
        said.append(buffer, static_cast<size_t>(got));
        if (said.find("started\n") != std::string::npos && run.startedMs == 0) {
            run.startedMs = Milliseconds(Clock::now() - start);
        }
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
    std::string pattern = (std::filesystem::temp_directory_path() / "kov-startup-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("kov_startup_bench: temporary folder");
        return 1;
    }
    std::vector<double> started;
    std::vector<double> exited;
    std::vector<double> peak;
    std::printf("%-5s %14s %14s %10s\n", "run", "started (ms)", "exited (ms)", "peak (MB)");
    for (int i = 0; i < runs; ++i) {
        Run run = StartOnce(pattern);
        if (!run.ok) {
            std::fprintf(stderr, "kov_startup_bench: run %d failed\n", i + 1);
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
