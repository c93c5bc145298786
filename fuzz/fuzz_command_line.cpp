// kovlogin's command line reader on any arguments: the input is the arguments, each ended by a
// zero byte. Besides the sanitizers' faults it stops when a refused line gives no reason, or an
// accepted one holds a value the program cannot run with.
#include "console/command_line.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words = {"kovlogin"};
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (!word.empty())
        words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    argv.push_back(nullptr);

    CommandLine line;
    std::string error;
    if (!ParseCommandLine(static_cast<int>(words.size()), argv.data(), &line, &error)) {
        Require(!error.empty());
        return 0;
    }
    Require(line.tickMs >= 1 && line.tickMs <= 60000);
    Require(line.tickMs == 1000 || line.console || line.help || line.version);
    for (size_t i = 1; i < words.size(); ++i) {
        if (words[i] == "--profile" || words[i].starts_with("--profile="))
            Require(!line.profilePath.empty());
    }
    (void)UsageText();
    return 0;
}
