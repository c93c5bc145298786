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
    double cpuMs = 0;     // its user and system time, the whole process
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

using StartRun = std::function<StartupRun(const std::filesystem::path&)>;

// Runs `startOnce` (one start in the given scratch folder) `runs` times, prints a table and the
// medians against the targets; the exit status of main: 0 when the targets are met.
int RunStartupBench(int argc, char* argv[], const StartupTargets& targets,
                    const StartRun& startOnce);

struct ComparisonTargets {
    const char* name;     // the benchmark's program name, for its messages
    double timeRatio;     // the program's start-up time at most this many times the floor's
    double extraMemoryMb; // its peak memory at most this much above the floor's
};

// Starts the program and the floor in turn, `runs` pairs after one pair not counted, so that
// both meet the same load; prints a table, the medians and the median of the pairs' ratios, and
// the peak memories. The time held to the target is the whole process's, from the fork to the
// exit: a Qt program that has shown no text yet sets up the fonts on its way out instead (Qt
// reads the font configuration when it closes its font database), so that its time to "started"
// leaves out work the client, whose window has text, does before it. The exit status of main: 0
// when the targets are met.
int RunStartupComparison(int argc, char* argv[], const ComparisonTargets& targets,
                         const StartRun& startProgram, const StartRun& startFloor);
