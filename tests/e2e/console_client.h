// kovlogin --console as a child process, driven line by line through pipes or a pseudo-terminal
// the way a script or a user at a terminal drives it.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <sys/types.h>
#include <vector>

class ConsoleClient {
public:
    enum class Io { PIPES, TERMINAL };

    // `environment` holds NAME=VALUE settings added to (or replacing) the test's own.
    // `listenSockets` are handed over to the client as a service manager does: bound by the
    // test, each is taken for the port it holds, so that no other process can take that port
    // before the client has it.
    ConsoleClient(const std::vector<std::string>& arguments, Io io,
                  const std::vector<std::string>& environment = {},
                  const std::vector<int>& listenSockets = {});
    ~ConsoleClient(); // kills the child if it still runs
    ConsoleClient(const ConsoleClient&) = delete;
    ConsoleClient& operator=(const ConsoleClient&) = delete;

    void Send(const std::string& line);
    // Bytes as they are, without a line end: keys typed, or a line cut short.
    void Type(const std::string& bytes);
    // Passes when `text` comes in the output after what earlier waits matched; the match
    // becomes the new starting point. Fails with the output seen so far.
    ::testing::AssertionResult Saw(const std::string& text, int timeoutMs = 10000);
    // Passes when `text` is nowhere in the output from the starting point on.
    ::testing::AssertionResult NotSeen(const std::string& text) const;
    // End of input: the pipe closed, or Ctrl+D on the terminal.
    void CloseInput();
    void Signal(int signalNumber);
    // Ctrl+C typed on the terminal, whose line discipline makes it the signal.
    void PressCtrlC();
    // Whether the client's terminal echoes what is typed; false unless it runs on one.
    bool TerminalEchoes() const;
    // The exit status, or -1 when the child had not ended in time.
    int Wait(int timeoutSeconds = 15);
    // Whether a signal that ended the child wrote a core dump.
    bool DumpedCore() const { return m_bDumpedCore; }
    const std::string& Output() const { return m_strOutput; }
    // Reads what has come so far, without waiting for anything in particular.
    void Drain(int timeoutMs);
    pid_t Pid() const { return m_pid; }

private:
    // Reads what the child wrote within the time; false when nothing more will come.
    bool ReadSome(int timeoutMs);

    Io m_io;
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_strOutput;
    size_t m_nMatched = 0;
    bool m_bDumpedCore = false;
};
