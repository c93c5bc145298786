// A program the bus tests start beside the client (kovlogin status or wait, the bus probe): its
// output and errors together in a file, its exit status waited for with a time-out.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class Program {
public:
    // `outputPath` receives what the program writes to stdout and stderr.
    Program(const std::vector<std::string>& command, std::string outputPath);
    ~Program(); // kills it if it still runs
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The exit status, or -1 when it had not ended in time (it is killed then).
    int Wait(int timeoutSeconds = 15);
    // The exit status once it has ended, without waiting: for a test that must keep its own
    // event loop going meanwhile.
    std::optional<int> Ended();
    // Whether it still runs after `milliseconds`.
    bool StillRunsAfter(int milliseconds);
    pid_t Pid() const { return m_pid; }
    std::string Output() const;
    // Passes once the output holds `text` after what earlier calls matched.
    ::testing::AssertionResult Said(const std::string& text, int timeoutSeconds = 15);

private:
    pid_t m_pid = -1;
    std::string m_strOutputPath;
    size_t m_nMatched = 0;
    int m_exitStatus = -1; // once it has ended; -1 when it never started
};

// Runs the program to its end: its exit status, and its output in *output.
int RunProgram(const std::vector<std::string>& command, const std::string& outputPath,
               std::string* output);
