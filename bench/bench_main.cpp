// Runs every benchmark, then sets each BM_<Primitive>_Ours beside its BM_<Primitive>_OpenSSL with
// the same argument and prints how many times OpenSSL's time ours takes; ours is to take no more.
// A benchmark with a "target_us" counter is held to that time instead.
//
// The machine is shared, and its load drifts while the benchmarks run. Unless told otherwise each
// benchmark therefore runs in several repetitions, interleaved at random with the others, so that
// ours and OpenSSL's meet the same load; each figure is the fastest repetition, the one the load
// disturbed least, in the processor time of the benchmark's thread: time spent waiting for a
// processor that others hold is not the code's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Figure {
    double nanoseconds = 0; // processor time per iteration, the fastest repetition
    double targetMicroseconds = 0;
};

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, Figure> m_figures;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) {
                continue;
            }
            const double nanoseconds =
                run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            auto [figure, added] = m_figures.try_emplace(run.run_name.str(), Figure{nanoseconds});
            figure->second.nanoseconds = std::min(figure->second.nanoseconds, nanoseconds);
            if (auto target = run.counters.find("target_us"); target != run.counters.end()) {
                figure->second.targetMicroseconds = target->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Returns whether every pair and every target was met.
bool PrintFigures(const std::map<std::string, Figure>& figures) {
    bool met = true;
    const std::string ours = "_Ours";
    std::printf("\nOurs beside OpenSSL (time ratio: below 1 means ours is faster)\n");
    for (const auto& [name, figure] : figures) {
        const auto at = name.find(ours);
        if (name.rfind("BM_", 0) != 0 || at == std::string::npos) {
            continue;
        }
        const std::string primitive = name.substr(3, at - 3) + name.substr(at + ours.size());
        const auto theirs =
            figures.find(name.substr(0, at) + "_OpenSSL" + name.substr(at + ours.size()));
        if (theirs == figures.end()) {
            continue;
        }
        const double ratio = figure.nanoseconds / theirs->second.nanoseconds;
        met = met && ratio <= 1.0;
        std::printf("  %-20s ours %12.1f ns  OpenSSL %12.1f ns  time %.2fx  throughput %.2fx%s\n",
                    primitive.c_str(), figure.nanoseconds, theirs->second.nanoseconds, ratio,
                    1.0 / ratio, ratio <= 1.0 ? "" : "  (target: at most 1.00x)");
    }
    for (const auto& [name, figure] : figures) {
        if (figure.targetMicroseconds > 0) {
            const double microseconds = figure.nanoseconds / 1e3;
            met = met && microseconds < figure.targetMicroseconds;
            std::printf("  %-20s %.1f us (target < %.0f us)\n", name.substr(3).c_str(),
                        microseconds, figure.targetMicroseconds);
        }
    }
    std::printf("%s\n", met ? "targets met" : "TARGETS MISSED");
    return met;
}

bool Given(const std::vector<char*>& arguments, const std::string& flag) {
    return std::any_of(arguments.begin(), arguments.end(), [&flag](const char* argument) {
        return std::string(argument).rfind(flag, 0) == 0;
    });
}

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> arguments(argv, argv + argc);
    // Nine short repetitions take about as long as one of the library's own length.
    std::string defaults[] = {"--benchmark_repetitions=9", "--benchmark_min_time=0.1",
                              "--benchmark_enable_random_interleaving=true"};
    for (std::string& flag : defaults) {
        if (!Given(arguments, flag.substr(0, flag.find('=')))) {
            arguments.push_back(flag.data());
        }
    }
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
        return 1;
    }
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const bool met = PrintFigures(reporter.m_figures);
    benchmark::Shutdown();
    return met ? 0 : 1;
}
