/*
 * Cuts input into lines inside one fixed buffer. The caller fills Room, reports the bytes with
 * Commit, and calls Take until HasNext is false before asking for Room again. Scan remembers the
 * first line break found, and Take hands out that line, wipes it and scans on.
 */
#include "console/line_reader.h"

#include "crypto/wipe.h"

#include <cstring>

// The longest unfinished line kept, 4096 bytes and a carriage return, still leaves room for a
// whole piece.
LineReader::LineReader() : m_buffer(MAX_LINE + 1 + PIECE) {}

LineReader::~LineReader() {
    Wipe(0, m_buffer.size());
}

char* LineReader::Room() {
    if (m_nStart != 0) {
        const size_t kept = m_nEnd - m_nStart;
        std::memmove(m_buffer.data(), m_buffer.data() + m_nStart, kept);
        // The move leaves old bytes behind the kept ones; they may be part of a passcode.
        Wipe(kept, m_nEnd);
        // m_nLineEnd is not shifted along, which is one more reason to call Room only while no
        // line waits.
        m_nScanned -= m_nStart;
        m_nStart = 0;
        m_nEnd = kept;
    }
    return m_buffer.data() + m_nEnd;
}

void LineReader::Commit(size_t count) {
    if (m_bDiscarding) {
        const char* piece = m_buffer.data() + m_nEnd;
        const void* lineBreak = std::memchr(piece, '\n', count);
        if (lineBreak == nullptr) {
            Wipe(m_nEnd, m_nEnd + count);
            return;
        }
        // The too long line ends here; what follows is the next line.
        const size_t next = static_cast<size_t>(static_cast<const char*>(lineBreak) - piece) + 1;
        Wipe(m_nEnd, m_nEnd + next);
        m_nStart = m_nScanned = m_nEnd + next;
        m_bDiscarding = false;
        m_bTooLong = true;
    }
    m_nEnd += count;
    Scan();
    // A carriage return may still stand before the line break.
    if (m_nLineEnd == NO_LINE_END && m_nEnd - m_nStart > MAX_LINE + 1) {
        Wipe(m_nStart, m_nEnd);
        m_nStart = m_nEnd = m_nScanned = 0;
        m_bDiscarding = true;
    }
}

LineReader::Next LineReader::Take(std::string& line) {
    line.clear();
    // The refused line came before any line found after it in the same piece, so its refusal goes
    // first.
    if (m_bTooLong) {
        m_bTooLong = false;
        return Next::TOO_LONG;
    }
    if (m_nLineEnd == NO_LINE_END) {
        return Next::NONE;
    }
    size_t end = m_nLineEnd;
    if (end > m_nStart && m_buffer[end - 1] == '\r') {
        --end;
    }
    // Catches a long line whose break arrived before Commit gave it up, such as 4097 bytes with no
    // carriage return at the end.
    const bool tooLong = end - m_nStart > MAX_LINE;
    if (!tooLong) {
        line.assign(m_buffer.data() + m_nStart, end - m_nStart);
    }
    Wipe(m_nStart, m_nLineEnd + 1);
    m_nStart = m_nScanned = m_nLineEnd + 1;
    m_nLineEnd = NO_LINE_END;
    // One piece may hold several lines; this finds the next without new input.
    Scan();
    return tooLong ? Next::TOO_LONG : Next::LINE;
}

std::string LineReader::TakeRest() {
    std::string rest(m_buffer.data() + m_nStart, m_nEnd - m_nStart);
    Discard();
    return rest;
}

void LineReader::Discard() {
    Wipe(0, m_nEnd);
    m_nStart = m_nEnd = m_nScanned = 0;
    m_nLineEnd = NO_LINE_END;
    m_bDiscarding = false;
    m_bTooLong = false;
}

void LineReader::Scan() {
    if (m_nLineEnd != NO_LINE_END) {
        return;
    }
    const void* lineBreak = std::memchr(m_buffer.data() + m_nScanned, '\n', m_nEnd - m_nScanned);
    if (lineBreak == nullptr) {
        m_nScanned = m_nEnd;
        return;
    }
    m_nLineEnd = static_cast<size_t>(static_cast<const char*>(lineBreak) - m_buffer.data());
    m_nScanned = m_nLineEnd;
}

void LineReader::Wipe(size_t from, size_t to) {
    WipeBytes(m_buffer.data() + from, to - from);
}
