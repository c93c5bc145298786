/*
 * Waits in a single poll for datagrams and typed text, so that neither holds up the other.
 * Datagrams go to the router; text is collected until a newline completes a line, which Execute
 * splits into steps and runs in order. Both are handled on the same thread, so a command sees the
 * router between two datagrams, not in the middle of one.
 */
#include "interactive_session.h"

#include "commands.h"
#include "sim_log.h"

#include <csignal>
#include <poll.h>
#include <unistd.h>

namespace {

// The handler does nothing but store here, since little else is allowed in a signal handler;
// volatile makes the loop read it afresh.
volatile std::sig_atomic_t g_stopRequested = 0;

void RequestStop(int) {
    g_stopRequested = 1;
}

// Without SA_RESTART, so that a signal ends the wait in poll.
void CatchStopSignals() {
    // The braces zero the structure, so sa_flags starts as 0.
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace

InteractiveSession::InteractiveSession(Router& router, UdpEndpoint& socket, UserTable& users,
                                       const Clock& clock)
    : m_router(router), m_socket(socket), m_users(users), m_clock(clock) {}

int InteractiveSession::Run() {
    CatchStopSignals();
    SimLog("type commands, \"help\" lists them; the client is " + m_router.Client().ToString());
    bool readInput = true;
    std::string pending;
    while (g_stopRequested == 0) {
        // poll skips an entry with a negative descriptor and reports no events for it, so -1 takes
        // stdin out of the wait.
        pollfd watched[2] = {{m_socket.Descriptor(), POLLIN, 0},
                             {readInput ? STDIN_FILENO : -1, POLLIN, 0}};
        // A signal ends poll with an error and leaves revents without meaning, so the loop goes
        // back to test g_stopRequested.
        if (poll(watched, 2, -1) < 0) {
            continue;
        }
        if (watched[0].revents & POLLIN) {
            ReceiveOne();
        }
        // A closed pipe may report POLLHUP without POLLIN. The read must still happen, as its 0 is
        // what switches stdin off; otherwise poll would return at once, over and over.
        if (watched[1].revents & (POLLIN | POLLHUP)) {
            char buffer[512];
            ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
            if (count <= 0) {
                readInput = false;
                continue;
            }
            // A read may end in mid-line. After "lo" and then "gin\npo", the line "login" runs and
            // "po" waits for more.
            pending.append(buffer, static_cast<size_t>(count));
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (!Execute(line)) {
                    return 0;
                }
            }
        }
    }
    SimLog("stopped");
    return 0;
}

void InteractiveSession::ReceiveOne() {
    Bytes datagram;
    Endpoint sender;
    if (m_socket.Receive(0, &datagram, &sender)) {
        m_router.Receive(datagram, sender);
    }
}

// Steps before a "quit" on the same line still run, those after it do not: "login; quit; poll"
// sends the login request only.
bool InteractiveSession::Execute(const std::string& line) {
    for (const Step& step : ParseSteps(line)) {
        const std::string& verb = step.words[0];
        std::string error;
        if (verb == "quit") {
            return false;
        }
        if (verb == "help") {
            std::puts(CommandHelp());
        } else if (verb == "token" && step.words.size() == 2) {
            // Taken only with exactly one user name; a bare "token" goes on to the router's
            // commands and is reported as unknown.
            PrintToken(step.words[1]);
        } else if (RunRouterCommand(m_router, step, &error) ==
                   CommandResult::NOT_A_ROUTER_COMMAND) {
            SimLog("? \"" + step.text + "\": unknown command; \"help\" lists them");
        } else if (!error.empty()) {
            SimLog("? \"" + step.text + "\": " + error);
        }
    }
    std::fflush(stdout);
    return true;
}

void InteractiveSession::PrintToken(const std::string& userName) {
    const SimUser* user = m_users.Find(userName);
    if (user == nullptr) {
        SimLog("? no user \"" + userName + "\"");
        return;
    }
    int64_t now = m_clock.Now();
    int64_t step = TokenStep(now);
    // With steps of 60 seconds, a time of 130 would leave 60 - 10 = 50; exactly on a boundary a
    // full step is left.
    SimLog("token of " + userName + ": " + TokenCode(user->seed, step) + ", next " +
           TokenCode(user->seed, step + 1) + " (changes in " +
           std::to_string(TOKEN_STEP_SECONDS - now % TOKEN_STEP_SECONDS) + " s)");
}
