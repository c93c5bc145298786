// The terminal the front end talks through: lines out (coloured when stdout is a terminal), one
// line in at a time, read from a terminal or a pipe without blocking the event loop. A prompt
// waits in a nested run of the loop, so datagrams and timers go on being handled meanwhile;
// output that interrupts a prompt moves to lines of its own and the prompt is shown again.
#pragma once

#include "console/event_loop.h"
#include "platform/quit_signals.h"
#include "platform/text_style.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class Terminal {
public:
    // Reads standard input and writes standard output.
    explicit Terminal(EventLoop& loop);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Whole lines: the text, each of its lines ended, in the style's colour on a terminal.
    void Print(const std::string& text, TextStyle style = STYLE_NORMAL);
    void Beep();

    // Shows `prompt` (every prompt ends in "> ") and waits for the next line, without echo
    // when `secret` and stdin is a terminal. Nothing when the input ends (Ctrl+D, a closed pipe),
    // when `stop` holds, or once the terminal is closed.
    std::optional<std::string> Ask(const std::string& prompt, bool secret = false,
                                   const std::function<bool()>& stop = {});

    // The input has ended for good (a closed pipe, or a signal to end). Ctrl+D on a terminal
    // ends one prompt only.
    bool InputEnded() const { return m_bEnded; }
    // The signal (SIGINT, SIGTERM or SIGHUP) that ended the input; 0 when none did.
    int QuitSignal() const { return m_nQuitSignal; }
    // From now on every prompt ends at once: the program is closing.
    void Close() { m_bClosed = true; }
    bool Closed() const { return m_bClosed; }

    // For the assigned PIN's display: whether lines can be rewritten in place, how much has been
    // written, and the rewriting itself.
    bool IsTerminal() const { return m_bOutputTty; }
    uint64_t LinesWritten() const { return m_nLinesWritten; }
    // Replaces the line the cursor is on (the prompt line) by `text`.
    void RewritePromptLine(const std::string& text);
    // Clears the prompt line and the `count` lines above it.
    void EraseLinesAbove(int count);

private:
    void OnReadable();
    void OnQuitSignal();
    bool HasLine() const { return m_strPending.find('\n') != std::string::npos; }
    std::string TakeLine();
    // Waits until nothing has been written for a moment; false when something else ended the wait.
    bool WaitForQuiet(const std::function<bool()>& stopped);
    void ShowPrompt(const std::string& prompt);
    void EndPromptLine();
    void Write(const std::string& bytes);
    void SetEcho(bool on);

    EventLoop& m_loop;
    QuitSignals m_quitSignals;
    bool m_bInputTty;
    bool m_bOutputTty;
    bool m_bEchoOn = true;
    std::string m_strPending;
    bool m_bEnded = false;
    int m_nQuitSignal = 0;
    bool m_bEndOfFileMark = false; // Ctrl+D on a terminal, for the prompt that waits
    bool m_bClosed = false;
    // The prompt on the cursor's line; 0 when the cursor is at the start of a line.
    uint64_t m_nShownPrompt = 0;
    uint64_t m_nPromptCount = 0;
    uint64_t m_nLinesWritten = 0;
    unsigned m_nAskDepth = 0;
};
