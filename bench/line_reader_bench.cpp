// The terminal's line reading: an endless line costs time in proportion to its length (every
// byte looked at once, the line refused at its limit), and so do many short lines.
#include "console/line_reader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Feeds `input` as the terminal reads it, a piece at a time, and takes what comes.
size_t Feed(LineReader& reader, const std::string& input) {
    size_t lines = 0;
    std::string line;
    for (size_t at = 0; at < input.size(); at += LineReader::PIECE) {
        const size_t count = std::min(LineReader::PIECE, input.size() - at);
        std::memcpy(reader.Room(), input.data() + at, count);
        reader.Commit(count);
        while (reader.Take(line) != LineReader::Next::NONE) {
            ++lines;
        }
    }
    return lines;
}

void BM_LineReaderEndlessLine(benchmark::State& state) {
    std::string input(static_cast<size_t>(state.range(0)), 'x');
    input += '\n';
    for (auto _ : state) {
        LineReader reader;
        benchmark::DoNotOptimize(Feed(reader, input));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LineReaderEndlessLine)->RangeMultiplier(4)->Range(1 << 16, 1 << 26)->Complexity();

void BM_LineReaderShortLines(benchmark::State& state) {
    std::string input;
    while (input.size() < static_cast<size_t>(state.range(0))) {
        input += "save /tmp/monitor.log\n";
    }
    for (auto _ : state) {
        LineReader reader;
        benchmark::DoNotOptimize(Feed(reader, input));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(input.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LineReaderShortLines)->RangeMultiplier(4)->Range(1 << 16, 1 << 24)->Complexity();

} // namespace
