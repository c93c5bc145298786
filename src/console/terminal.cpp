#include "console/terminal.h"

#include "crypto/wipe.h"
#include "platform/visible_text.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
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

// As command-line tools do: NO_COLOR set to anything asks for none, and a dumb terminal knows
// no escape sequences.
bool ColourWanted() {
    const char* noColour = std::getenv("NO_COLOR");
    const char* term = std::getenv("TERM");
    return (noColour == nullptr || *noColour == '\0') &&
           (term == nullptr || std::strcmp(term, "dumb") != 0);
}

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

// Back to the start of the line, over what stood there, and back again: erasing without escape
// sequences, which a dumb terminal understands too.
std::string Erased(size_t width) {
    return "\r" + std::string(width, ' ') + "\r";
}

} // namespace

Terminal::Terminal(EventLoop& loop)
    : m_loop(loop), m_quitSignals(RestoreTermios), m_bInputTty(::isatty(STDIN_FILENO) == 1),
      m_bOutputTty(::isatty(STDOUT_FILENO) == 1), m_bColour(m_bOutputTty && ColourWanted()) {
    if (m_bInputTty && ::tcgetattr(STDIN_FILENO, &g_savedTermios) == 0) {
        g_bTermiosSaved = true;
        ::signal(SIGQUIT, RestoreAndReraise);
    }
    // A signal to end quits as a closed pipe does: the router hears of the end of the session.
    m_loop.Watch([this] { return m_quitSignals.Descriptor(); }, [this] { OnQuitSignal(); });
    // A line that waits is taken first: reading on would only pile up input.
    m_loop.Watch([this] { return m_bEnded || m_reader.HasNext() ? -1 : STDIN_FILENO; },
                 [this] { OnReadable(); });
    m_loop.WatchWritable([this] { return m_output.WaitingDescriptor(); },
                         [this] { m_output.OnWritable(); });
}

Terminal::~Terminal() {
    RestoreTermios();
    EndPromptLine();
}

void Terminal::Print(const std::string& text, TextStyle style) {
    PrintLines(text, style, TerminalOutput::Kind::KEPT);
}

void Terminal::PrintLog(const std::string& text, TextStyle style) {
    PrintLines(text, style, TerminalOutput::Kind::LOG);
}

void Terminal::PrintLines(const std::string& text, TextStyle style, TerminalOutput::Kind kind) {
    EndPromptLine();
    // Whatever the text held goes no further than the output, which wipes what it has written.
    std::string visible = VisibleLayout(text);
    WipeOnExit wipeVisible(visible);
    const char* colour = m_bColour ? ColourOf(style) : nullptr;
    std::string out;
    out.reserve(visible.size() + (visible.size() / 8 + 2) * 16);
    size_t lines = 0;
    size_t start = 0;
    for (;;) {
        const size_t end = visible.find('\n', start);
        const std::string_view line =
            std::string_view(visible).substr(start, end == std::string::npos ? end : end - start);
        // Coloured line by line, so that a line break never carries the colour into the prompt.
        if (colour != nullptr && !line.empty()) {
            out.append(colour).append(line).append("\033[0m");
        } else {
            out.append(line);
        }
        out += '\n';
        ++lines;
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    m_nLinesWritten += lines;
    m_output.Write(std::move(out), kind, lines);
}

void Terminal::Beep() {
    if (m_bOutputTty) {
        m_output.Write("\a", TerminalOutput::Kind::KEPT);
    }
}

std::optional<std::string> Terminal::Ask(const std::string& prompt, PromptKind kind,
                                         const std::function<bool()>& stop) {
    auto stopped = [&] { return m_bClosed || (stop && stop()); };
    const bool secret = kind == PromptKind::SECRET || kind == PromptKind::SHOWS_SECRET;
    // What was typed before this prompt came was meant for another, or for the secret this
    // prompt interrupts: it is neither this prompt's answer nor kept for the secret.
    if (m_nSecretAsks > 0) {
        ++m_nSecretInterruptions;
    }
    if (kind != PromptKind::PLAIN || m_nSecretAsks > 0) {
        DiscardTypedInput();
    }
    uint64_t interruptions = m_nSecretInterruptions;
    m_nSecretAsks += secret ? 1 : 0;
    UpdateEcho();
    ++m_nAskDepth;
    std::optional<std::string> answer;
    std::string line;
    std::string rest;
    // The copies a move leaves behind in the small-string buffers.
    WipeOnExit wipeLine(line);
    WipeOnExit wipeRest(rest);
    bool shownBefore = false;
    while (!stopped()) {
        if (m_reader.HasNext()) {
            if (m_reader.Take(line) == LineReader::Next::LINE) {
                answer = std::move(line);
                break;
            }
            Print("The line was too long (more than " + std::to_string(LineReader::MAX_LINE) +
                  " bytes) and is ignored.");
            continue;
        }
        if (m_bEndOfFileMark || m_bEnded) {
            m_bEndOfFileMark = false;
            // A last line without its line break is still an answer.
            rest = m_reader.TakeRest();
            if (!rest.empty() && m_bEnded) {
                answer = std::move(rest);
            }
            break;
        }
        // What is already posted comes first: it may print, or close the program.
        if (m_loop.RunPosted() || (shownBefore && !WaitForQuiet(stopped))) {
            continue;
        }
        if (kind == PromptKind::SECRET && interruptions != m_nSecretInterruptions) {
            interruptions = m_nSecretInterruptions;
            Print("(What was typed here before the interruption is gone: type it again.)");
        }
        ShowPrompt(prompt, kind);
        shownBefore = true;
        const uint64_t shown = m_nShownPrompt;
        m_loop.RunUntil([&] {
            return m_reader.HasNext() || m_bEndOfFileMark || m_bEnded || stopped() ||
                   m_nShownPrompt != shown;
        });
        if (m_reader.HasNext() && m_nShownPrompt == shown) {
            // The user ended the line; where the terminal did not echo that, it is ended here.
            if (m_bShownPromptErased) {
                EndPromptLine();
            } else if (!m_bInputTty || !m_bOutputTty || !m_bEchoOn) {
                m_output.Write("\n", TerminalOutput::Kind::KEPT);
            }
            m_nShownPrompt = 0;
        }
    }
    --m_nAskDepth;
    m_nSecretAsks -= secret ? 1 : 0;
    UpdateEcho();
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
        return quiet || m_reader.HasNext() || m_bEndOfFileMark || m_bEnded || stopped() ||
               m_nLinesWritten != lines;
    });
    m_loop.KillTimer(timer);
    return quiet;
}

void Terminal::RewritePromptLine(const std::string& text) {
    if (m_nShownPrompt == 0 || !m_bOutputTty) {
        return;
    }
    // The prompt may show a secret: built without copies left behind.
    std::string visible = VisibleText(text);
    WipeOnExit wipeVisible(visible);
    std::string shown = Erased(m_nShownPromptWidth);
    shown.reserve(shown.size() + visible.size());
    shown += visible;
    m_nShownPromptWidth = visible.size();
    m_output.Write(std::move(shown), TerminalOutput::Kind::KEPT);
}

void Terminal::OnReadable() {
    const ssize_t got = ::read(STDIN_FILENO, m_reader.Room(), LineReader::PIECE);
    if (got > 0) {
        m_reader.Commit(static_cast<size_t>(got));
    } else if (got == 0 && m_bInputTty) {
        m_bEndOfFileMark = true;
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        m_bEnded = true;
    }
}

void Terminal::OnQuitSignal() {
    m_nQuitSignal = m_quitSignals.Take();
    // What was typed ahead is not carried out: the user asked to end.
    m_reader.Discard();
    m_bEnded = true;
}

void Terminal::DiscardTypedInput() {
    // A script's lines through a pipe are all meant as they come; only a user types ahead.
    if (m_bInputTty) {
        ::tcflush(STDIN_FILENO, TCIFLUSH);
        m_reader.Discard();
    }
}

void Terminal::ShowPrompt(const std::string& prompt, PromptKind kind) {
    EndPromptLine();
    std::string shown = VisibleText(prompt);
    m_nShownPromptWidth = shown.size();
    m_output.Write(std::move(shown), TerminalOutput::Kind::PROMPT);
    m_nShownPrompt = ++m_nPromptCount;
    m_bShownPromptErased = kind == PromptKind::SHOWS_SECRET && m_bOutputTty;
}

void Terminal::EndPromptLine() {
    if (m_nShownPrompt == 0) {
        return;
    }
    m_nShownPrompt = 0;
    if (m_bShownPromptErased) {
        // Kept even when the terminal takes nothing: the secret on that line must go.
        m_output.Write(Erased(m_nShownPromptWidth), TerminalOutput::Kind::KEPT);
    } else {
        m_output.Write("\n", TerminalOutput::Kind::PROMPT);
    }
}

void Terminal::UpdateEcho() {
    const bool on = m_nSecretAsks == 0;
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
