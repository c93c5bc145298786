/*
 * Starts a dbus-daemon as a child process, learns its address through a pipe and puts that address
 * into the environment; the destructor undoes both. Construct it before the programs that should
 * use the bus, since they inherit the environment at their start.
 */
#include "bus/private_bus.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

PrivateBus::PrivateBus() {
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        // Copied at once, because the later setenv may invalidate the pointer from getenv.
        m_strOldAddress = old;
        m_bHadAddress = true;
    }
    int address[2];
    if (::pipe(address) != 0) {
        return;
    }
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(address[0]);
        // A test that crashes takes its daemon along, and the daemon holds none of the test's
        // output open (a runner reading it would wait for ever).
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int nowhere = ::open("/dev/null", O_RDWR);
        for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            ::dup2(nowhere, fd);
        }
        // The write end of the pipe stays open across exec under the same number, so descriptor 7
        // gives "--print-address=7".
        const std::string printAddress = "--print-address=" + std::to_string(address[1]);
        ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile",
                 printAddress.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(address[1]);
    // The daemon prints its address once it listens.
    pollfd ready{address[0], POLLIN, 0};
    char buffer[512];
    // The address may come in pieces, so reading goes on until the newline. The 15 seconds count
    // anew for each piece.
    while (m_strAddress.find('\n') == std::string::npos && ::poll(&ready, 1, 15000) > 0) {
        const ssize_t got = ::read(address[0], buffer, sizeof buffer);
        // End of file comes when the child exits without an address, for instance because exec
        // failed.
        if (got <= 0) {
            break;
        }
        m_strAddress.append(buffer, static_cast<size_t>(got));
    }
    ::close(address[0]);
    if (m_strAddress.find('\n') == std::string::npos) {
        m_strAddress.clear();
        return;
    }
    m_strAddress.erase(m_strAddress.find('\n'));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", m_strAddress.c_str(), 1);
}

PrivateBus::~PrivateBus() {
    // The pid is -1 when pipe or fork failed, and kill with -1 would signal every process it may
    // reach.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_bHadAddress) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", m_strOldAddress.c_str(), 1);
    } else {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
}
