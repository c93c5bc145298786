// The terminal front end's start-up as a whole process: from fork to its first monitor log line
// ("Listening for Login requests ..."), and its peak memory as the kernel counted it (wait4). The
// targets are below 50 ms and below 10 MB.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Run {
    double seconds = 0;
    long peakKilobytes = 0;
    bool ok = false;
};

// One start: the client reads its profile, binds its port and writes the first log line; then
// its input ends and, idle, it quits.
Run StartOnce(const std::string& profile) {
    int toChild[2];
    int fromChild[2];
    Run run;
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) {
        return run;
    }
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(toChild[0], STDIN_FILENO);
        ::dup2(fromChild[1], STDOUT_FILENO);
        ::close(toChild[1]);
        ::close(fromChild[0]);
        ::execl(KOVLOGIN, KOVLOGIN, "--console", "--profile", profile.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    std::string output;
    char buffer[4096];
    ssize_t got = 0;
    while (output.find("Listening for Login requests") == std::string::npos &&
           (got = ::read(fromChild[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, static_cast<size_t>(got));
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::close(toChild[1]);
    while (::read(fromChild[0], buffer, sizeof buffer) > 0) {
    }
    ::close(fromChild[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.peakKilobytes = usage.ru_maxrss;
    run.ok = got >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
             output.find("Listening for Login requests") != std::string::npos;
    return run;
}

void BM_ConsoleStartup(benchmark::State& state) {
    char folder[] = "/tmp/kov-startup-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string profile = std::string(folder) + "/KELDO.INI";
    // Port 0: the system picks one, so that the runs never collide with a client that runs.
    std::ofstream(profile) << "[KOV]\nPrxPort=0\nCentralSite=127.0.0.1\n";
    long peak = 0;
    for (auto _ : state) {
        Run run = StartOnce(profile);
        if (!run.ok) {
            state.SkipWithError("kovlogin did not start and quit cleanly");
            break;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakKilobytes);
    }
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
    state.SetLabel("targets: below 50 ms, below 10 MB");
    std::remove(profile.c_str());
    ::rmdir(folder);
}
BENCHMARK(BM_ConsoleStartup)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3);

} // namespace
