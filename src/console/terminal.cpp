#include "console/terminal.h"

#include <cerrno>
#include <csignal>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {

// The settings the terminal had when we started; restored on the way out, signals included, so
// that a passcode prompt interrupted by Ctrl+C does not leave the shell without echo.
termios g_savedTermios;
bool g_bTermiosSaved = false;

void RestoreTermios() {
    if (g_bTermiosSaved) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTermios);
    }
}

void RestoreAndReraise(int signalNumber) {
    RestoreTermios();
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

// The timers of the prompts' waits for quiet, apart from the frame's and the dialogs' timers.
constexpr unsigned QUIET_TIMER_KEY = 0x20000;
constexpr int QUIET_MS = 50;

const char* ColourOf(TextStyle style) {
    switch (style) {
    case STYLE_BLUE:
        return "\033[34m";
    case STYLE_RED:
        // Bold as well: an error stands out for a reader who cannot tell red from blue.
        return "\033[1;31m";
    case STYLE_GREY:
        return "\033[90m";
    default:
        return nullptr;
    }
}

} // namespace

Terminal::Terminal(EventLoop& loop)
    : m_loop(loop), m_quitSignals(RestoreTermios), m_bInputTty(::isatty(STDIN_FILENO) == 1),
      m_bOutputTty(::isatty(STDOUT_FILENO) == 1) {
    if (m_bInputTty && ::tcgetattr(STDIN_FILENO, &g_savedTermios) == 0) {
        g_bTermiosSaved = true;
        ::signal(SIGQUIT, RestoreAndReraise);
    }
    // A signal to end quits as a closed pipe does: the router hears of the end of the session.
    m_loop.Watch([this] { return m_quitSignals.Descriptor(); }, [this] { OnQuitSignal(); });
    m_loop.Watch([this] { return m_bEnded ? -1 : STDIN_FILENO; }, [this] { OnReadable(); });
}

Terminal::~Terminal() {
    RestoreTermios();
    EndPromptLine();
}

void Terminal::Print(const std::string& text, TextStyle style) {
    EndPromptLine();
    const char* colour = m_bOutputTty ? ColourOf(style) : nullptr;
    std::string out;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        // Coloured line by line, so that a line break never carries the colour into the prompt.
        if (colour != nullptr && !line.empty()) {
            out += colour + line + "\033[0m";
        } else {
            out += line;
        }
        out += '\n';
        ++m_nLinesWritten;
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    Write(out);
}

void Terminal::Beep() {
    if (m_bOutputTty) {
        Write("\a");
    }
}

std::optional<std::string> Terminal::Ask(const std::string& prompt, bool secret,
                                         const std::function<bool()>& stop) {
    auto stopped = [&] { return m_bClosed || (stop && stop()); };
    // A secret stays unechoed for the whole wait; a prompt nested in it sets its own and then
    // gives this one back.
    const bool echoBefore = m_bEchoOn;
    SetEcho(!secret);
    ++m_nAskDepth;
    std::optional<std::string> answer;
    bool shownBefore = false;
    while (!stopped()) {
        if (HasLine()) {
            answer = TakeLine();
            break;
        }
        if (m_bEndOfFileMark || m_bEnded) {
            m_bEndOfFileMark = false;
            // A last line without its line break is still an answer.
            if (!m_strPending.empty() && m_bEnded) {
                answer = std::exchange(m_strPending, {});
            }
            m_strPending.clear();
            break;
        }
        // What is already posted comes first: it may print, or close the program.
        if (m_loop.RunPosted() || (shownBefore && !WaitForQuiet(stopped))) {
            continue;
        }
        ShowPrompt(prompt);
        shownBefore = true;
        const uint64_t shown = m_nShownPrompt;
        m_loop.RunUntil([&] {
            return HasLine() || m_bEndOfFileMark || m_bEnded || stopped() ||
                   m_nShownPrompt != shown;
        });
        if (HasLine() && m_nShownPrompt == shown) {
            // The user ended the line; where the terminal did not echo it, the line is ended here.
            if (!m_bInputTty || !m_bOutputTty || secret) {
                Write("\n");
            }
            m_nShownPrompt = 0;
        }
    }
    --m_nAskDepth;
    SetEcho(echoBefore);
    EndPromptLine();
    return answer;
}

bool Terminal::WaitForQuiet(const std::function<bool()>& stopped) {
    // Output comes in bursts (a datagram, then the answer to it a moment later): an interrupted
    // prompt comes back once the burst is over, not between its lines. Each prompt of a nested
    // run has a timer of its own.
    const unsigned timer = QUIET_TIMER_KEY + m_nAskDepth;
    const uint64_t lines = m_nLinesWritten;
    bool quiet = false;
    m_loop.SetTimer(timer, std::chrono::milliseconds(QUIET_MS), [&] { quiet = true; });
    m_loop.RunUntil([&] {
        return quiet || HasLine() || m_bEndOfFileMark || m_bEnded || stopped() ||
               m_nLinesWritten != lines;
    });
    m_loop.KillTimer(timer);
    return quiet;
}

void Terminal::RewritePromptLine(const std::string& text) {
    if (m_bOutputTty) {
        Write("\r\033[K" + text);
    }
}

void Terminal::EraseLinesAbove(int count) {
    if (!m_bOutputTty) {
        return;
    }
    std::string out = "\r\033[K";
    for (int i = 0; i < count; ++i) {
        out += "\033[1A\033[K";
    }
    Write(out);
}

void Terminal::OnReadable() {
    char buffer[4096];
    ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got > 0) {
        m_strPending.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 && m_bInputTty) {
        m_bEndOfFileMark = true;
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        m_bEnded = true;
    }
}

void Terminal::OnQuitSignal() {
    m_nQuitSignal = m_quitSignals.Take();
    // What was typed ahead is not carried out: the user asked to end.
    m_strPending.clear();
    m_bEnded = true;
}

std::string Terminal::TakeLine() {
    size_t end = m_strPending.find('\n');
    std::string line = m_strPending.substr(0, end);
    m_strPending.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

void Terminal::ShowPrompt(const std::string& prompt) {
    EndPromptLine();
    Write(prompt);
    m_nShownPrompt = ++m_nPromptCount;
}

void Terminal::EndPromptLine() {
    if (m_nShownPrompt != 0) {
        m_nShownPrompt = 0;
        Write("\n");
    }
}

void Terminal::Write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return; // nobody reads stdout any more; the program goes on all the same
        }
        done += static_cast<size_t>(written);
    }
}

void Terminal::SetEcho(bool on) {
    if (!m_bInputTty || on == m_bEchoOn) {
        return;
    }
    termios settings{};
    if (::tcgetattr(STDIN_FILENO, &settings) != 0) {
        return;
    }
    settings.c_lflag = on ? (settings.c_lflag | ECHO) : (settings.c_lflag & ~tcflag_t(ECHO));
    ::tcsetattr(STDIN_FILENO, TCSANOW, &settings);
    m_bEchoOn = on;
}
