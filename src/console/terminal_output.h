// Standard output that never blocks the event loop. What the terminal does not take at once
// (paused by Ctrl+S, a slow reader at the other end of a pipe) waits here, within a bound; past
// the bound the oldest log output and the oldest re-shown prompts go, and a line in their place
// says how many log lines were lost. Everything else (boxes, dialogs, answers) is kept: there is
// little of it, since every prompt waits for the user.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

class TerminalOutput {
public:
    static constexpr size_t BOUND = 64 * 1024;

    enum class Kind {
        LOG,    // lines of the monitor log: may go, and are counted when they do
        PROMPT, // a prompt or the end of its line: may go, since it is shown again
        KEPT,   // everything else
    };

    TerminalOutput();
    // Writes what is left, waiting as long as the terminal takes it, but not for ever.
    ~TerminalOutput();
    TerminalOutput(const TerminalOutput&) = delete;
    TerminalOutput& operator=(const TerminalOutput&) = delete;

    // `lines`: how many log lines the bytes hold. What was written is wiped once it is out or
    // dropped: a PIN on display passes through here.
    void Write(std::string bytes, Kind kind, size_t lines = 0);
    // The descriptor to watch for room while output waits; -1 when nothing waits.
    int WaitingDescriptor() const;
    // Writes as much as the terminal takes now.
    void OnWritable();

private:
    struct Chunk {
        std::string bytes;
        Kind kind;
        size_t lines;
        bool marker;
    };

    void KeepWithinBound();
    void Remove(size_t index);
    void Flush();
    static std::string MarkerText(size_t lines);

    int m_fd;
    bool m_bOwnDescriptor = false;
    bool m_bReaderGone = false;
    std::deque<Chunk> m_queue;
    size_t m_nFrontWritten = 0; // of the first chunk, already out
    size_t m_nQueued = 0;       // bytes in the queue
    uint64_t m_nBytesOut = 0;
};
