#include "startup_runs.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

StartupRun TimeChild(pid_t child, int output, Clock::time_point forked, const char* startedText,
                     const std::function<void()>& onStarted) {
    StartupRun run;
    std::string said;
    char buffer[256];
    ssize_t got;
    while ((got = read(output, buffer, sizeof buffer)) > 0) {
        said.append(buffer, static_cast<size_t>(got));
        if (run.startedMs == 0 && said.find(startedText) != std::string::npos) {
            run.startedMs = Milliseconds(Clock::now() - forked);
            if (onStarted) {
                onStarted();
            }
        }
    }
    close(output);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.exitedMs = Milliseconds(Clock::now() - forked);
    run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.startedMs > 0;
    return run;
}

int RunStartupBench(int argc, char* argv[], const StartupTargets& targets,
                    const std::function<StartupRun(const std::filesystem::path&)>& startOnce) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::string folder =
        (std::filesystem::temp_directory_path() / (std::string(targets.name) + "-XXXXXX")).string();
    if (mkdtemp(folder.data()) == nullptr) {
        std::fprintf(stderr, "%s: ", targets.name);
        std::perror("temporary folder");
        return 1;
    }
    std::vector<double> started;
    std::vector<double> exited;
    std::vector<double> peak;
    std::printf("%-5s %14s %14s %10s\n", "run", "started (ms)", "exited (ms)", "peak (MB)");
    for (int i = 0; i < runs; ++i) {
        const StartupRun run = startOnce(folder);
        if (!run.ok) {
            std::fprintf(stderr, "%s: run %d failed\n", targets.name, i + 1);
            std::filesystem::remove_all(folder);
            return 1;
        }
        std::printf("%-5d %14.1f %14.1f %10.1f\n", i + 1, run.startedMs, run.exitedMs, run.peakMb);
        started.push_back(run.startedMs);
        exited.push_back(run.exitedMs);
        peak.push_back(run.peakMb);
    }
    std::filesystem::remove_all(folder);
    const double startedMedian = Median(started);
    const double peakMax = *std::max_element(peak.begin(), peak.end());
    std::printf("\nstart to first log line: median %.1f ms, min %.1f, max %.1f (target < %.0f)\n",
                startedMedian, *std::min_element(started.begin(), started.end()),
                *std::max_element(started.begin(), started.end()), targets.startupMs);
    std::printf("whole process: median %.1f ms\n", Median(exited));
    std::printf("peak memory: max %.1f MB (target < %.0f)\n", peakMax, targets.memoryMb);
    const bool met = startedMedian < targets.startupMs && peakMax < targets.memoryMb;
    std::printf("%s\n", met ? "targets met" : "TARGETS MISSED");
    return met ? 0 : 1;
}
