/*
 * Runs a child process with its output sent to a file and lets a test poll for its end or for text
 * in that file. Ended is the one place where an exit status is collected; Wait and StillRunsAfter
 * build on it. Said and Output read the file anew each time, so they work while the child is still
 * writing.
 */
#include "bus/program.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

Program::Program(const std::vector<std::string>& command, std::string outputPath)
    : m_strOutputPath(std::move(outputPath)) {
    // execv wants pointers to writable characters, so the constant words are copied first.
    std::vector<std::string> words = command;
    m_pid = ::fork();
    if (m_pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Both output streams share this one open file and its position, so they append after each
        // other instead of overwriting.
        const int out = ::open(m_strOutputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::dup2(in, STDIN_FILENO);
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        // execv needs the closing null and does not search PATH, so the first word must be a path.
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
}

Program::~Program() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

int Program::Wait(int timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    std::optional<int> status;
    // Tests whether there is a status, not its value, so an exit status of 0 ends the loop too.
    while (!(status = Ended())) {
        if (std::chrono::steady_clock::now() > deadline) {
            return -1; // the destructor kills it
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return *status;
}

std::optional<int> Program::Ended() {
    // A child can be waited for only once; later calls get the remembered status.
    if (m_pid <= 0) {
        return m_exitStatus;
    }
    int status = 0;
    // With WNOHANG waitpid returns 0 while the child runs.
    if (::waitpid(m_pid, &status, WNOHANG) != m_pid) {
        return std::nullopt;
    }
    // The system may give the pid to another process now, so the destructor must not signal it.
    m_pid = -1;
    // Death by a signal is told as a shell does: SIGKILL, 9, gives 137.
    m_exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return m_exitStatus;
}

bool Program::StillRunsAfter(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return !Ended();
}

std::string Program::Output() const {
    std::ifstream file(m_strOutputPath);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

::testing::AssertionResult Program::Said(const std::string& text, int timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        const std::string output = Output();
        // Starts behind the last match, so asking twice for "--" needs two of them in the output.
        const size_t found = output.find(text, m_nMatched);
        if (found != std::string::npos) {
            m_nMatched = found + text.size();
            return ::testing::AssertionSuccess();
        }
        // Checked after the search, so even a time-out of 0 looks once.
        if (std::chrono::steady_clock::now() > deadline) {
            return ::testing::AssertionFailure() << "\"" << text << "\" did not come after:\n"
                                                 << output.substr(0, m_nMatched) << "\n--\n"
                                                 << output.substr(m_nMatched);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int RunProgram(const std::vector<std::string>& command, const std::string& outputPath,
               std::string* output) {
    Program program(command, outputPath);
    // After a time-out this is -1 and the output is what had been written so far; the child is
    // killed when program goes out of scope.
    const int status = program.Wait();
    *output = program.Output();
    return status;
}
