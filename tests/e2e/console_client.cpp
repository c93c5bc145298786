/*
 * Runs kovlogin in a child process and keeps one descriptor for its input and one for its output,
 * which are the same descriptor on a pseudo-terminal. ReadSome is the one place that reads the
 * child's output, and it appends it to m_strOutput. Saw searches that text from m_nMatched on and
 * moves the mark past each match, so waits must follow the order of the output. NotSeen reads
 * nothing itself and judges only what earlier calls have read. Wait reaps the child and clears
 * m_pid, which the destructor and ReadSome check.
 */
#include "e2e/console_client.h"

#include "support/held_udp_port.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The pointers lead into the strings of `words`, which must outlive the result and stay unchanged.
// The null at the end is how execv finds the end of the list.
std::vector<char*> Argv(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    return argv;
}

// Never negative, because poll takes a negative time as no limit at all.
int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

} // namespace

ConsoleClient::ConsoleClient(const std::vector<std::string>& arguments, Io io,
                             const std::vector<std::string>& environment,
                             const std::vector<int>& listenSockets)
    : m_io(io) {
    std::vector<std::string> command = {KOVLOGIN, "--console"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = Argv(command);
    // Runs only in the child and never returns to the test's code: when execv fails, _exit ends
    // the copy without the test process's exit handlers. A setting is split at its first '=', so
    // A=b=c gives A the value b=c.
    auto exec = [&] {
        for (const std::string& setting : environment) {
            const size_t equals = setting.find('=');
            ::setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
        }
        HandOverInChild(listenSockets);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    };
    if (io == Io::TERMINAL) {
        winsize size{50, 160, 0, 0};
        int master = -1;
        m_pid = ::forkpty(&master, nullptr, nullptr, &size);
        if (m_pid == 0) {
            exec();
        }
        m_input = master;
        m_output = master;
    } else {
        int toChild[2];
        int fromChild[2];
        // Close-on-exec keeps the spare pipe ends out of kovlogin, while the dup2 copies stay
        // open. If the child inherited the write end of its own input, CloseInput would never give
        // it an end of file.
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(toChild[0], STDIN_FILENO);
            ::dup2(fromChild[1], STDOUT_FILENO);
            exec();
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_input = toChild[1];
        m_output = fromChild[0];
    }
    if (m_pid < 0) {
        throw std::runtime_error("fork failed");
    }
}

void ConsoleClient::Signal(int signalNumber) {
    ::kill(m_pid, signalNumber);
}

void ConsoleClient::PressCtrlC() {
    ASSERT_EQ(m_io, Io::TERMINAL);
    const char interrupt = 0x03;
    ASSERT_EQ(::write(m_input, &interrupt, 1), 1);
}

bool ConsoleClient::TerminalEchoes() const {
    // The pseudo-terminal's two ends share one set of settings.
    termios settings{};
    return m_io == Io::TERMINAL && ::tcgetattr(m_output, &settings) == 0 &&
           (settings.c_lflag & ECHO) != 0;
}

ConsoleClient::~ConsoleClient() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    // On a terminal both members hold one descriptor, which must be closed only once.
    if (m_input >= 0 && m_input != m_output) {
        ::close(m_input);
    }
    if (m_output >= 0) {
        ::close(m_output);
    }
}

void ConsoleClient::Send(const std::string& line) {
    std::string bytes = line + (m_io == Io::TERMINAL ? "\r" : "\n");
    if (::write(m_input, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        ADD_FAILURE() << "could not write to kovlogin";
    }
}

void ConsoleClient::Type(const std::string& bytes) {
    if (::write(m_input, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        ADD_FAILURE() << "could not write to kovlogin";
    }
}

// A quiet child does not end this early: it takes the whole time unless the output is closed.
void ConsoleClient::Drain(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (MillisecondsLeft(deadline) > 0 && ReadSome(MillisecondsLeft(deadline))) {
    }
}

::testing::AssertionResult ConsoleClient::Saw(const std::string& text, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The text read so far is searched before any waiting, and again after each read, so a
        // match split over two reads is found. After "Login: > ", Saw("Login: ") sets the mark to
        // 7 and Saw("> ") then matches there.
        size_t at = m_strOutput.find(text, m_nMatched);
        if (at != std::string::npos) {
            m_nMatched = at + text.size();
            return ::testing::AssertionSuccess();
        }
        if (MillisecondsLeft(deadline) == 0 || !ReadSome(MillisecondsLeft(deadline))) {
            return ::testing::AssertionFailure()
                   << "kovlogin did not show \"" << text << "\"; it showed, after the last match:\n"
                   << m_strOutput.substr(m_nMatched);
        }
    }
}

::testing::AssertionResult ConsoleClient::NotSeen(const std::string& text) const {
    if (m_strOutput.find(text, m_nMatched) == std::string::npos) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "kovlogin showed \"" << text << "\":\n"
                                         << m_strOutput.substr(m_nMatched);
}

void ConsoleClient::CloseInput() {
    if (m_io == Io::TERMINAL) {
        const char endOfFile = 0x04;
        ASSERT_EQ(::write(m_input, &endOfFile, 1), 1);
    } else {
        ::close(m_input);
        // Keeps the destructor from closing the descriptor a second time.
        m_input = -1;
    }
}

int ConsoleClient::Wait(int timeoutSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // Cleared before the loop below, since ReadSome(0) returns true for a quiet child
            // while m_pid is set, and the loop would not end.
            m_pid = -1;
            m_bDumpedCore = WIFSIGNALED(status) && WCOREDUMP(status);
            while (ReadSome(0)) {
            }
            // A signal is reported as a shell does it: SIGINT, number 2, gives 130.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (MillisecondsLeft(deadline) == 0) {
            return -1;
        }
        // Reading between the checks keeps a child from blocking on a full pipe, and it paces the
        // loop.
        ReadSome(20);
    }
}

bool ConsoleClient::ReadSome(int timeoutMs) {
    pollfd fd{m_output, POLLIN, 0};
    if (::poll(&fd, 1, timeoutMs) <= 0) {
        return timeoutMs > 0 || m_pid > 0;
    }
    char buffer[4096];
    ssize_t got = ::read(m_output, buffer, sizeof buffer);
    if (got <= 0) {
        return false; // the child has closed its end (a terminal gives EIO then)
    }
    m_strOutput.append(buffer, static_cast<size_t>(got));
    return true;
}
