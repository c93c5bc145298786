#include "console/terminal_output.h"

#include "crypto/wipe.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// At the end, how long a terminal that takes nothing more is waited for.
constexpr int FINAL_PATIENCE_MS = 2000;

} // namespace

TerminalOutput::TerminalOutput() : m_fd(STDOUT_FILENO) {
    // Non-blocking writes need a description of the terminal or pipe of our own: switching the
    // shared one would switch it for the shell and everyone else writing there too. A file never
    // blocks and is written as it is, at its own position.
    struct stat out {};
    if (::fstat(STDOUT_FILENO, &out) == 0 && (S_ISCHR(out.st_mode) || S_ISFIFO(out.st_mode))) {
        const int own =
            ::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_APPEND);
        if (own >= 0) {
            m_fd = own;
            m_bOwnDescriptor = true;
        }
    }
}

TerminalOutput::~TerminalOutput() {
    auto lastProgress = std::chrono::steady_clock::now();
    while (!m_queue.empty() && !m_bReaderGone) {
        const uint64_t before = m_nBytesOut;
        Flush();
        const auto now = std::chrono::steady_clock::now();
        if (m_nBytesOut != before) {
            lastProgress = now;
        }
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(now - lastProgress).count();
        if (m_queue.empty() || waited >= FINAL_PATIENCE_MS) {
            break;
        }
        pollfd room{m_fd, POLLOUT, 0};
        ::poll(&room, 1, static_cast<int>(FINAL_PATIENCE_MS - waited));
    }
    if (m_bOwnDescriptor) {
        ::close(m_fd);
    }
}

void TerminalOutput::Write(std::string bytes, Kind kind, size_t lines) {
    if (bytes.empty() || m_bReaderGone) {
        WipeString(bytes);
        return;
    }
    m_nQueued += bytes.size();
    m_queue.push_back({std::move(bytes), kind, lines, false});
    Flush();
    KeepWithinBound();
}

int TerminalOutput::WaitingDescriptor() const {
    return m_queue.empty() || m_bReaderGone ? -1 : m_fd;
}

void TerminalOutput::OnWritable() {
    Flush();
}

void TerminalOutput::Flush() {
    while (!m_queue.empty()) {
        const std::string& bytes = m_queue.front().bytes;
        const ssize_t written =
            ::write(m_fd, bytes.data() + m_nFrontWritten, bytes.size() - m_nFrontWritten);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        if (written <= 0) {
            // Nobody reads our output any more; the program goes on all the same.
            m_bReaderGone = true;
            while (!m_queue.empty()) {
                Remove(0);
            }
            m_nFrontWritten = 0;
            return;
        }
        m_nFrontWritten += static_cast<size_t>(written);
        m_nBytesOut += static_cast<uint64_t>(written);
        if (m_nFrontWritten == bytes.size()) {
            Remove(0);
            m_nFrontWritten = 0;
        }
    }
}

void TerminalOutput::KeepWithinBound() {
    // The first chunk may be half out, and the newest is what was just said: both stay.
    size_t at = m_nFrontWritten != 0 ? 1 : 0;
    while (m_nQueued > BOUND && at + 1 < m_queue.size()) {
        Chunk& chunk = m_queue[at];
        if (chunk.kind == Kind::KEPT || chunk.marker) {
            ++at;
            continue;
        }
        const size_t lines = chunk.lines;
        Remove(at);
        if (lines == 0) {
            continue;
        }
        // One marker for a run of dropped lines, where they were.
        if (at > 0 && m_queue[at - 1].marker) {
            Chunk& marker = m_queue[at - 1];
            m_nQueued -= marker.bytes.size();
            marker.lines += lines;
            marker.bytes = MarkerText(marker.lines);
            m_nQueued += marker.bytes.size();
        } else {
            Chunk marker{MarkerText(lines), Kind::KEPT, lines, true};
            m_nQueued += marker.bytes.size();
            m_queue.insert(m_queue.begin() + static_cast<std::ptrdiff_t>(at), std::move(marker));
            ++at;
        }
    }
}

void TerminalOutput::Remove(size_t index) {
    Chunk& chunk = m_queue[index];
    m_nQueued -= chunk.bytes.size();
    WipeString(chunk.bytes);
    m_queue.erase(m_queue.begin() + static_cast<std::ptrdiff_t>(index));
}

std::string TerminalOutput::MarkerText(size_t lines) {
    return "[... the terminal took no output: " + std::to_string(lines) +
           " lines of the log were dropped ...]\n";
}
