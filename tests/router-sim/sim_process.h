// Runs kov-router-sim as a child process, its stdout and stderr kept in files of a temporary
// directory that the test may use for the key and ready files too.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Path(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

class SimProcess {
public:
    // With `commandsOnStdin` the simulator takes commands from Command(); else its input is empty.
    SimProcess(const TempDir& dir, const std::vector<std::string>& arguments,
               bool commandsOnStdin = false);
    ~SimProcess(); // kills the child if it still runs
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The exit code, or -1 when the child had not ended after the time-out (it is killed then).
    int Wait(int timeoutSeconds = 15);
    std::string Output() const;
    std::string Errors() const;
    // One command line for a simulator run by hand.
    void Command(const std::string& line);

private:
    pid_t m_pid = -1;
    int m_commands = -1;
    std::string m_outPath;
    std::string m_errPath;
};

std::string ReadWholeFile(const std::string& path);
