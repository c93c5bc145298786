// Runs every benchmark, then sets each BM_<Primitive>_Ours beside its BM_<Primitive>_OpenSSL with
// the same argument and prints how many times OpenSSL's time ours takes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // Nanoseconds per iteration by benchmark name; the mean where repetitions were asked for.
    std::map<std::string, double> m_nanoseconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if (run.run_type == Run::RT_Iteration || mean) {
                m_nanoseconds[run.run_name.str()] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) *
                    1e9;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void PrintRatios(const std::map<std::string, double>& nanoseconds) {
    const std::string ours = "_Ours";
    std::printf("\nOurs beside OpenSSL (time ratio: below 1 means ours is faster)\n");
    for (const auto& [name, oursTime] : nanoseconds) {
        const auto at = name.find(ours);
        if (name.rfind("BM_", 0) != 0 || at == std::string::npos) {
            continue;
        }
        const std::string primitive = name.substr(3, at - 3) + name.substr(at + ours.size());
        const auto theirs =
            nanoseconds.find(name.substr(0, at) + "_OpenSSL" + name.substr(at + ours.size()));
        if (theirs == nanoseconds.end()) {
            continue;
        }
        const double ratio = oursTime / theirs->second;
        std::printf("  %-20s ours %12.1f ns  OpenSSL %12.1f ns  time %.2fx  throughput %.2fx\n",
                    primitive.c_str(), oursTime, theirs->second, ratio, 1.0 / ratio);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter.m_nanoseconds);
    benchmark::Shutdown();
    return 0;
}
