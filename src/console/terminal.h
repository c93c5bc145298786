// The terminal the front end talks through: lines out (coloured on a terminal that wants it), one
// line in at a time, read from a terminal or a pipe without blocking the event loop, and written
// without blocking it either. A prompt waits in a nested run of the loop, so datagrams and timers
// go on being handled meanwhile; output that interrupts a prompt moves to lines of its own and
// the prompt is shown again. Every text goes out in its visible form: nothing printed can move
// the cursor or play the terminal's other tricks.
#pragma once

#include "console/event_loop.h"
#include "console/line_reader.h"
#include "console/terminal_output.h"
#include "platform/quit_signals.h"
#include "platform/text_style.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

enum class PromptKind {
    PLAIN,
    // A box's question: a line typed before the question was there is not its answer.
    QUESTION,
    // A passcode, PIN or token code: typed without echo, and nothing typed before the prompt
    // came counts.
    SECRET,
    // The prompt line itself shows a secret: nothing typed is echoed, and the line is erased,
    // never left behind, when output interrupts it or it ends.
    SHOWS_SECRET,
};

class Terminal {
public:
    // Reads standard input and writes standard output.
    explicit Terminal(EventLoop& loop);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Whole lines: the text, each of its lines ended, in the style's colour where colour is
    // wanted.
    void Print(const std::string& text, TextStyle style = STYLE_NORMAL);
    // The same for the monitor log, whose oldest lines go when the terminal takes no output.
    void PrintLog(const std::string& text, TextStyle style);
    void Beep();

    // Shows `prompt` (every prompt ends in "> ") and waits for the next line. Nothing when the
    // input ends (Ctrl+D, a closed pipe), when `stop` holds, or once the terminal is closed. The
    // prompt is read again whenever it is shown again, so that its owner may change it.
    std::optional<std::string> Ask(const std::string& prompt, PromptKind kind = PromptKind::PLAIN,
                                   const std::function<bool()>& stop = {});

    // The input has ended for good (a closed pipe, or a signal to end). Ctrl+D on a terminal
    // ends one prompt only.
    bool InputEnded() const { return m_bEnded; }
    // The signal (SIGINT, SIGTERM or SIGHUP) that ended the input; 0 when none did.
    int QuitSignal() const { return m_nQuitSignal; }
    // From now on every prompt ends at once: the program is closing.
    void Close() { m_bClosed = true; }
    bool Closed() const { return m_bClosed; }

    // Whether output goes to a terminal, where a line can be rewritten in place.
    bool IsTerminal() const { return m_bOutputTty; }
    // Puts `text` in place of the prompt on the cursor's line, when one is shown there.
    void RewritePromptLine(const std::string& text);

private:
    void OnReadable();
    void OnQuitSignal();
    // Waits until nothing has been written for a moment; false when something else ended the wait.
    bool WaitForQuiet(const std::function<bool()>& stopped);
    // What was typed but not taken yet: gone, in the terminal's queue and here.
    void DiscardTypedInput();
    void ShowPrompt(const std::string& prompt, PromptKind kind);
    void EndPromptLine();
    void PrintLines(const std::string& text, TextStyle style, TerminalOutput::Kind kind);
    void UpdateEcho();

    EventLoop& m_loop;
    QuitSignals m_quitSignals;
    TerminalOutput m_output;
    LineReader m_reader;
    bool m_bInputTty;
    bool m_bOutputTty;
    bool m_bColour;
    bool m_bEchoOn = true;
    bool m_bEnded = false;
    int m_nQuitSignal = 0;
    bool m_bEndOfFileMark = false; // Ctrl+D on a terminal, for the prompt that waits
    bool m_bClosed = false;
    // The prompt on the cursor's line; 0 when the cursor is at the start of a line.
    uint64_t m_nShownPrompt = 0;
    size_t m_nShownPromptWidth = 0;
    bool m_bShownPromptErased = false; // the shown prompt goes by erasing, not a line break
    uint64_t m_nPromptCount = 0;
    uint64_t m_nLinesWritten = 0;
    unsigned m_nAskDepth = 0;
    // Prompts for secrets that wait; while there is one, nothing typed is echoed.
    unsigned m_nSecretAsks = 0;
    // Prompts that came up inside one for a secret, each taking away what had been typed for it.
    uint64_t m_nSecretInterruptions = 0;
};
