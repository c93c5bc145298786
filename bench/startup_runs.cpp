/*
 * Times child processes from fork to exit and judges the figures against targets. A caller's start
 * function forks a program with its output on a pipe and passes the pipe's read end to TimeChild,
 * which returns one StartupRun. RunStartupBench repeats one such function and holds it to absolute
 * limits; RunStartupComparison alternates two and holds the first to limits relative to the
 * second. Both keep the runs' files in a scratch folder that lives as long as the call, and their
 * result serves as the exit code: 0 when the targets are met, 1 when they are missed or a run
 * fails.
 */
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

// Takes a copy because it sorts. The values must not be empty, which holds since Runs gives at
// least 1. With an even count it picks the upper of the two middle values: for 10 runs, index 5,
// the sixth smallest.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Milliseconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

// atoi gives 0 for text that is no number, so both "abc" and "0" end up as one run.
int Runs(int argc, char* argv[]) {
    return argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
}

// A scratch folder for the runs' profiles, removed with everything in it.
class ScratchFolder {
public:
    explicit ScratchFolder(const char* name)
        : m_path(
              (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string()) {
        // mkdtemp writes the unique name over the six X's in the string itself, so m_path then
        // holds the real folder. On failure it is emptied, which makes Made() false and leaves the
        // destructor nothing to remove.
        if (mkdtemp(m_path.data()) == nullptr) {
            std::fprintf(stderr, "%s: ", name);
            std::perror("temporary folder");
            m_path.clear();
        }
    }
    ~ScratchFolder() {
        if (!m_path.empty()) {
            std::filesystem::remove_all(m_path);
        }
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool Made() const { return !m_path.empty(); }
    std::filesystem::path Path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace

// Takes over the pipe's read end and the child: it closes the one and reaps the other. The caller
// must have closed its own copy of the write end first, or the reading below would never meet the
// end of the output.
StartupRun TimeChild(pid_t child, int output, Clock::time_point forked, const char* startedText,
                     const std::function<void()>& onStarted) {
    StartupRun run;
    std::string said;
    char buffer[256];
    ssize_t got;
    // Reading goes on after the marker until the output ends, so that the child cannot block on a
    // full pipe while the parent waits for its exit.
    while ((got = read(output, buffer, sizeof buffer)) > 0) {
        said.append(buffer, static_cast<size_t>(got));
        // The search covers all that was said so far, because a marker may arrive in pieces, such
        // as "star" and then "ted\n". A startedMs of 0 stands for "not seen yet", so the time is
        // taken and onStarted called at the first sighting only.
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
    // wait4 gives the usage of this very child, where getrusage would add up all children reaped
    // so far.
    wait4(child, &status, 0, &usage);
    run.exitedMs = Milliseconds(Clock::now() - forked);
    run.cpuMs = Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime);
    run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    // A run counts only if the child exited by itself with 0 and its marker was seen. A child
    // whose exec failed leaves with 127 and so fails here.
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.startedMs > 0;
    return run;
}

// Start-up time is judged by its median, so that one slow run does not decide, but memory by its
// highest peak. The first failed run ends the whole bench with 1, before any summary.
int RunStartupBench(int argc, char* argv[], const StartupTargets& targets,
                    const StartRun& startOnce) {
    const int runs = Runs(argc, argv);
    ScratchFolder scratch(targets.name);
    if (!scratch.Made()) {
        return 1;
    }
    const std::filesystem::path folder = scratch.Path();
    std::vector<double> started;
    std::vector<double> exited;
    std::vector<double> peak;
    std::printf("%-5s %14s %14s %10s\n", "run", "started (ms)", "exited (ms)", "peak (MiB)");
    for (int i = 0; i < runs; ++i) {
        const StartupRun run = startOnce(folder);
        if (!run.ok) {
            std::fprintf(stderr, "%s: run %d failed\n", targets.name, i + 1);
            return 1;
        }
        std::printf("%-5d %14.1f %14.1f %10.1f\n", i + 1, run.startedMs, run.exitedMs, run.peakMb);
        started.push_back(run.startedMs);
        exited.push_back(run.exitedMs);
        peak.push_back(run.peakMb);
    }
    const double startedMedian = Median(started);
    const double peakMax = *std::max_element(peak.begin(), peak.end());
    std::printf("\nstart to first log line: median %.1f ms, min %.1f, max %.1f (target < %.0f)\n",
                startedMedian, *std::min_element(started.begin(), started.end()),
                *std::max_element(started.begin(), started.end()), targets.startupMs);
    std::printf("whole process: median %.1f ms\n", Median(exited));
    std::printf("peak memory: max %.1f MiB (target < %.0f)\n", peakMax, targets.memoryMb);
    const bool met = startedMedian < targets.startupMs && peakMax < targets.memoryMb;
    std::printf("%s\n", met ? "targets met" : "TARGETS MISSED");
    return met ? 0 : 1;
}

int RunStartupComparison(int argc, char* argv[], const ComparisonTargets& targets,
                         const StartRun& startProgram, const StartRun& startFloor) {
    const int runs = Runs(argc, argv);
    ScratchFolder scratch(targets.name);
    if (!scratch.Made()) {
        return 1;
    }
    std::vector<StartupRun> program;
    std::vector<StartupRun> floor;
    std::printf("%-4s %15s %22s %22s %15s\n", "run", "started (ms)", "whole process (ms)",
                "processor time (ms)", "peak (MiB)");
    std::printf("%-4s %15s %22s %22s %15s\n", "", "client  floor", "client  floor  ratio",
                "client  floor  ratio", "client  floor");
    // The first pair warms the caches and is not counted.
    for (int i = 0; i <= runs; ++i) {
        // The two programs of a pair run back to back, so that a slow spell of the machine tends
        // to touch both and largely cancels out in their ratio.
        const StartupRun ours = startProgram(scratch.Path());
        const StartupRun bare = startFloor(scratch.Path());
        // If both failed, the message names the client.
        if (!ours.ok || !bare.ok) {
            std::fprintf(stderr, "%s: run %d of the %s failed\n", targets.name, i,
                         ours.ok ? "floor" : "client");
            return 1;
        }
        if (i == 0) {
            continue;
        }
        std::printf("%-4d %7.1f %7.1f  %7.1f %6.1f %6.2f  %7.1f %6.1f %6.2f  %7.1f %6.1f\n", i,
                    ours.startedMs, bare.startedMs, ours.exitedMs, bare.exitedMs,
                    ours.exitedMs / bare.exitedMs, ours.cpuMs, bare.cpuMs, ours.cpuMs / bare.cpuMs,
                    ours.peakMb, bare.peakMb);
        // Both lists grow together, so index i is the same pair in each; medianRatio relies on
        // that.
        program.push_back(ours);
        floor.push_back(bare);
    }

    // The member pointer picks the figure, so one lambda serves the started, exited and processor
    // times.
    auto median = [](const std::vector<StartupRun>& runs, double StartupRun::*figure) {
        std::vector<double> values;
        for (const StartupRun& run : runs) {
            values.push_back(run.*figure);
        }
        return Median(values);
    };
    // Takes the median of the pairs' ratios, not the ratio of the medians. Pairs of 100/80,
    // 200/100 and 120/100 ms give 1.25, 2.00 and 1.20, so the result is 1.25, while the medians
    // 120 and 100 would give 1.20.
    auto medianRatio = [&](double StartupRun::*figure) {
        std::vector<double> ratios;
        for (size_t i = 0; i < program.size(); ++i) {
            ratios.push_back(program[i].*figure / floor[i].*figure);
        }
        return Median(ratios);
    };
    auto peak = [](const std::vector<StartupRun>& runs) {
        double most = 0;
        for (const StartupRun& run : runs) {
            most = std::max(most, run.peakMb);
        }
        return most;
    };
    const double timeRatio = medianRatio(&StartupRun::exitedMs);
    // Sets the highest client peak against the highest floor peak, which may come from different
    // pairs.
    const double extraMemory = peak(program) - peak(floor);
    std::printf("\nstarted: client median %.1f ms, floor %.1f ms; ratio (median of pairs) %.2f\n",
                median(program, &StartupRun::startedMs), median(floor, &StartupRun::startedMs),
                medianRatio(&StartupRun::startedMs));
    std::printf("whole process: client median %.1f ms, floor %.1f ms; ratio %.2f (target at most "
                "%.2f)\n",
                median(program, &StartupRun::exitedMs), median(floor, &StartupRun::exitedMs),
                timeRatio, targets.timeRatio);
    std::printf("processor time: client median %.1f ms, floor %.1f ms; ratio %.2f\n",
                median(program, &StartupRun::cpuMs), median(floor, &StartupRun::cpuMs),
                medianRatio(&StartupRun::cpuMs));
    std::printf("peak memory: client %.1f MiB, floor %.1f MiB; %.1f MiB above (target at most "
                "%.0f)\n",
                peak(program), peak(floor), extraMemory, targets.extraMemoryMb);
    // Only the whole-process ratio and the extra memory decide; the started and processor times
    // are printed for information. Meeting a limit exactly passes here, whereas RunStartupBench
    // wants figures below its limits.
    const bool met = timeRatio <= targets.timeRatio && extraMemory <= targets.extraMemoryMb;
    std::printf("%s\n", met ? "targets met" : "TARGETS MISSED");
    return met ? 0 : 1;
}
