// What the start-up benchmarks share: a client started as a whole process several times, timed
// from the fork to its first log line and to its exit, with its peak memory from wait4.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>

struct StartupRun {
    double startedMs = 0; // fork to the client's first log line (or its "started" report)
    double exitedMs = 0;  // fork to its exit
    double peakMb = 0;
    bool ok = false;
};

struct StartupTargets {
    const char* name; // the benchmark's program name, for its messages
    double startupMs;
    double memoryMb;
};

// Reads the child's output from `output` until it closes, noting when `startedText` first
// appears (and calling `onStarted` then, e.g. to end the child's input); then reaps the child.
StartupRun TimeChild(pid_t child, int output, std::chrono::steady_clock::time_point forked,
                     const char* startedText, const std::function<void()>& onStarted = {});

// Runs `startOnce` (one start in the given scratch folder) `runs` times, prints a table and the
// medians against the targets; the exit status of main: 0 when the targets are met.
int RunStartupBench(int argc, char* argv[], const StartupTargets& targets,
                    const std::function<StartupRun(const std::filesystem::path&)>& startOnce);
