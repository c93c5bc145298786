// What a terminal shows after it has been sent a stream of output: a small model of a VT100-like
// screen with the scroll-back above it, enough to see what cursor movement, erasing and line
// breaks in the client's output leave on the screen (and what they hide from it).
#pragma once

#include <string>
#include <vector>

class Screen {
public:
    Screen(int rows, int columns);

    // Carries out the output: printable bytes, CR, LF, BS, TAB, BEL and the CSI sequences for
    // moving the cursor and erasing; other escape sequences are taken in and do nothing.
    void Feed(const std::string& output);

    // Every line that scrolled off the top and then the screen's rows, trailing blanks and empty
    // rows at the end left out.
    std::vector<std::string> Lines() const;
    // The same as one text, each line ended by "\n".
    std::string Text() const;

private:
    void Put(char c);
    void LineFeed();
    void CarryOut(char final, const std::vector<int>& parameters);
    void EraseInLine(int row, int from, int to);

    int m_nRows;
    int m_nColumns;
    std::vector<std::string> m_scrolledOff;
    std::vector<std::string> m_rows;
    int m_nRow = 0;
    int m_nColumn = 0;
    // Escape sequence being read: 0 none, 1 after ESC, 2 in CSI, 3 in OSC (ended by BEL or ST).
    int m_nEscape = 0;
    std::string m_strSequence;
};
