/*
 * Passes quit signals from an asynchronous handler to the event loop through a pipe. The first
 * signal is recorded and makes the read end readable, for Take to collect; a further one restores
 * the default action and raises itself again. The handler is a plain function, so its state is
 * global.
 */
#include "platform/quit_signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int QUIT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// What the handler reaches: it may use nothing else.
int g_nWriteEnd = -1;
volatile sig_atomic_t g_nFirstSignal = 0;
void (*g_beforeDefaultAction)() = nullptr;

void Handle(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
}

void OnQuitSignal(int signalNumber) {
    if (g_nFirstSignal != 0) {
        QuitSignals::EndAtOnce(signalNumber);
        return;
    }
    g_nFirstSignal = signalNumber;
    // The interrupted code may be about to read errno, which write can change.
    const int savedErrno = errno;
    [[maybe_unused]] ssize_t written = ::write(g_nWriteEnd, "q", 1);
    errno = savedErrno;
}

} // namespace

QuitSignals::QuitSignals(void (*beforeDefaultAction)()) {
    // Non-blocking: the handler must not hang in write, and Take's loop must end once the pipe is
    // empty.
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_pipe[0] = m_pipe[1] = -1;
        return;
    }
    // Set before the handlers go in, as a signal may arrive at once.
    g_nWriteEnd = m_pipe[1];
    g_nFirstSignal = 0;
    g_beforeDefaultAction = beforeDefaultAction;
    for (int signalNumber : QUIT_SIGNALS) {
        Handle(signalNumber, OnQuitSignal);
    }
}

QuitSignals::~QuitSignals() {
    if (m_pipe[0] < 0) {
        return;
    }
    // No handler may write to the pipe's number once it is closed and maybe reused.
    for (int signalNumber : QUIT_SIGNALS) {
        Handle(signalNumber, SIG_DFL);
    }
    g_nWriteEnd = -1;
    g_beforeDefaultAction = nullptr;
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

int QuitSignals::Take() {
    char drained[16];
    while (::read(m_pipe[0], drained, sizeof drained) > 0) {
    }
    return g_nFirstSignal;
}

void QuitSignals::EndAtOnce(int signalNumber) {
    if (g_beforeDefaultAction != nullptr) {
        g_beforeDefaultAction();
    }
    // A signal is blocked while its own handler runs, so there the raised one strikes when the
    // handler returns.
    Handle(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}
