/*
 * Starts the simulator with fork and execv, sends its output and errors to two files, and collects
 * its exit code by polling. Those files have fixed names in the given directory and are truncated
 * at each start, so a second process there replaces the first one's text. Output can be read while
 * the child runs, but is complete only after Wait has returned its exit code.
 */
#include "sim_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

TempDir::TempDir() {
    char pattern[] = "/tmp/kov-router-sim-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

SimProcess::SimProcess(const TempDir& dir, const std::vector<std::string>& arguments,
                       bool commandsOnStdin)
    : m_outPath(dir.Path("sim.out")), m_errPath(dir.Path("sim.err")) {
    std::vector<std::string> command = {KOV_ROUTER_SIM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    int commands[2] = {-1, -1};
    // Close-on-exec applies to the pipe's own descriptors, not to the copy dup2 makes on stdin.
    // The child thus keeps no write end, and sees end of input once the parent closes its own.
    if (commandsOnStdin && pipe2(commands, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    m_pid = fork();
    if (m_pid == 0) {
        int out = open(m_outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int in = commandsOnStdin ? commands[0] : open("/dev/null", O_RDONLY);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        dup2(in, STDIN_FILENO);
        // The pointers refer into `command`, which lives until execv replaces the process; execv
        // needs the closing null pointer.
        std::vector<char*> argv;
        for (std::string& word : command) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves without running the exit handlers inherited
        // from the test process.
        _exit(127);
    }
    if (commandsOnStdin) {
        close(commands[0]);
        m_commands = commands[1];
    }
}

void SimProcess::Command(const std::string& line) {
    const std::string bytes = line + "\n";
    if (m_commands < 0 || write(m_commands, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
        throw std::runtime_error("the simulator takes no commands");
    }
}

SimProcess::~SimProcess() {
    if (m_commands >= 0) {
        close(m_commands);
    }
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

int SimProcess::Wait(int timeoutSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // Once reaped, the process id may be reused, so it is dropped to keep the destructor
            // from killing a stranger.
            m_pid = -1;
            // A child ended by a signal yields 128 plus its number, for example 137 for SIGKILL.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

std::string SimProcess::Output() const {
    return ReadWholeFile(m_outPath);
}

std::string SimProcess::Errors() const {
    return ReadWholeFile(m_errPath);
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}
