/*
 * Feed takes the output byte by byte through a small state machine: printable bytes go to Put,
 * finished CSI sequences to CarryOut, and rows pushed off the top by LineFeed are kept for Lines
 * and Text. The state lives in the object, so a sequence may be split between two calls. The
 * cursor's row stays within the screen, but its column may stand one past the last until the next
 * printable byte wraps. Rows are stored only as far as they were written.
 */
#include "e2e/screen.h"

#include <algorithm>

namespace {

// PLAIN has to stay 0, the value m_nEscape starts with.
enum { PLAIN, AFTER_ESC, IN_CSI, IN_OSC };

} // namespace

// At least one row is needed, as Put and LineFeed use the first without asking.
Screen::Screen(int rows, int columns)
    : m_nRows(rows), m_nColumns(columns), m_rows(static_cast<size_t>(rows)) {}

void Screen::Feed(const std::string& output) {
    for (char c : output) {
        switch (m_nEscape) {
        case AFTER_ESC:
            // Any other byte after ESC is swallowed and ends the sequence.
            m_nEscape = c == '[' ? IN_CSI : c == ']' ? IN_OSC : PLAIN;
            m_strSequence.clear();
            continue;
        case IN_CSI:
            if (c >= 0x40 && c <= 0x7e) {
                std::vector<int> parameters;
                // -1 marks an omitted parameter: "5;10H" gives {5, 10}, a bare "H" gives {-1}.
                // Bytes such as "?" are skipped.
                int value = -1;
                for (char p : m_strSequence) {
                    if (p >= '0' && p <= '9') {
                        value = std::max(value, 0) * 10 + (p - '0');
                    } else if (p == ';') {
                        parameters.push_back(value);
                        value = -1;
                    }
                }
                parameters.push_back(value);
                m_nEscape = PLAIN;
                CarryOut(c, parameters);
            } else {
                m_strSequence += c;
            }
            continue;
        case IN_OSC:
            // ST is ESC and a backslash; the ESC passes unnoticed and the backslash ends the
            // sequence.
            if (c == '\a' || c == '\\') {
                m_nEscape = PLAIN;
            }
            continue;
        default:
            break;
        }
        switch (c) {
        case '\033':
            m_nEscape = AFTER_ESC;
            break;
        case '\r':
            m_nColumn = 0;
            break;
        case '\n':
            LineFeed();
            break;
        case '\b':
            m_nColumn = std::max(0, m_nColumn - 1);
            break;
        case '\t':
            // Stops are 8 columns apart: from column 3 to 8, from 8 to 16, but never past the last
            // column.
            m_nColumn = std::min(m_nColumns - 1, (m_nColumn / 8 + 1) * 8);
            break;
        case '\a':
            break;
        default:
            Put(c);
            break;
        }
    }
}

void Screen::Put(char c) {
    // Wrapping waits for the next character, so a line that exactly fills the row and then ends
    // with "\r\n" leaves no empty row behind.
    if (m_nColumn >= m_nColumns) {
        m_nColumn = 0;
        LineFeed();
    }
    std::string& row = m_rows[static_cast<size_t>(m_nRow)];
    // Blanks fill the gap left when the cursor was moved right past the stored text.
    if (row.size() <= static_cast<size_t>(m_nColumn)) {
        row.resize(static_cast<size_t>(m_nColumn) + 1, ' ');
    }
    row[static_cast<size_t>(m_nColumn)] = c;
    ++m_nColumn;
}

void Screen::LineFeed() {
    if (m_nRow + 1 < m_nRows) {
        ++m_nRow;
        return;
    }
    // On the last row the text moves up instead of the cursor, and the number of rows stays the
    // same. The column is kept in either case.
    m_scrolledOff.push_back(m_rows.front());
    m_rows.erase(m_rows.begin());
    m_rows.emplace_back();
}

void Screen::CarryOut(char final, const std::vector<int>& parameters) {
    const int first = parameters.empty() ? -1 : parameters[0];
    // An omitted or zero count means 1.
    const int count = std::max(first, 1);
    switch (final) {
    case 'A':
        m_nRow = std::max(0, m_nRow - count);
        break;
    case 'B':
        m_nRow = std::min(m_nRows - 1, m_nRow + count);
        break;
    case 'C':
        m_nColumn = std::min(m_nColumns - 1, m_nColumn + count);
        break;
    case 'D':
        m_nColumn = std::max(0, m_nColumn - count);
        break;
    case 'H':
    case 'f':
        // Positions count from 1: "5;10H" goes to row 4, column 9 here.
        m_nRow = std::clamp(count - 1, 0, m_nRows - 1);
        m_nColumn = std::clamp((parameters.size() > 1 ? std::max(parameters[1], 1) : 1) - 1, 0,
                               m_nColumns - 1);
        break;
    case 'J':
        if (first <= 0) {
            EraseInLine(m_nRow, m_nColumn, m_nColumns);
            for (int row = m_nRow + 1; row < m_nRows; ++row) {
                m_rows[static_cast<size_t>(row)].clear();
            }
        } else if (first == 1) {
            for (int row = 0; row < m_nRow; ++row) {
                m_rows[static_cast<size_t>(row)].clear();
            }
            // The cell under the cursor is erased too, hence the 1 added.
            EraseInLine(m_nRow, 0, m_nColumn + 1);
        } else {
            for (std::string& row : m_rows) {
                row.clear();
            }
        }
        break;
    case 'K':
        if (first <= 0) {
            EraseInLine(m_nRow, m_nColumn, m_nColumns);
        } else if (first == 1) {
            EraseInLine(m_nRow, 0, m_nColumn + 1);
        } else {
            EraseInLine(m_nRow, 0, m_nColumns);
        }
        break;
    default:
        break; // colours and the rest change nothing that is read here
    }
}

void Screen::EraseInLine(int row, int from, int to) {
    std::string& line = m_rows[static_cast<size_t>(row)];
    // The end is exclusive, and cells beyond the stored text are blank already.
    for (int column = from; column < to && column < static_cast<int>(line.size()); ++column) {
        line[static_cast<size_t>(column)] = ' ';
    }
}

std::vector<std::string> Screen::Lines() const {
    std::vector<std::string> lines = m_scrolledOff;
    lines.insert(lines.end(), m_rows.begin(), m_rows.end());
    for (std::string& line : lines) {
        // For a row of blanks only the search gives npos, and adding 1 wraps to 0, so the whole
        // row is erased.
        line.erase(line.find_last_not_of(' ') + 1);
    }
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

std::string Screen::Text() const {
    std::string text;
    for (const std::string& line : Lines()) {
        text += line + "\n";
    }
    return text;
}
