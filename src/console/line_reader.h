// Lines out of what the terminal or a pipe delivers, in pieces of any size. Every byte is looked
// at once however long a line grows, and a line is held only up to a limit: a longer one is
// refused whole, its bytes thrown away as they come. What a line held is wiped once it has been
// handed out or thrown away, since the line may have been a passcode.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class LineReader {
public:
    // The longest line taken, without its line break: more than any answer the client asks for
    // (a user name of 64 bytes, a file name of 4095).
    static constexpr size_t MAX_LINE = 4096;
    // The most one piece of input may add.
    static constexpr size_t PIECE = 4096;

    enum class Next { NONE, LINE, TOO_LONG };

    LineReader();
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Room for the next piece of input, PIECE bytes: fill it, then Commit as many as were filled.
    // Only while no line waits to be taken (HasNext is false), which keeps the memory bounded.
    char* Room();
    void Commit(size_t count);

    // The next line into `line`, without its line break and a carriage return before it; or
    // TOO_LONG for a line that went past MAX_LINE; or NONE while no line is complete.
    Next Take(std::string& line);
    bool HasNext() const { return m_bTooLong || m_nLineEnd != NO_LINE_END; }
    // The unfinished line once the input has ended.
    std::string TakeRest();
    // Throws away everything not taken yet, the unfinished line included.
    void Discard();

private:
    static constexpr size_t NO_LINE_END = static_cast<size_t>(-1);

    void Scan();
    void Wipe(size_t from, size_t to);

    std::vector<char> m_buffer; // made once, so that no growth leaves a copy behind
    size_t m_nStart = 0;        // the bytes not taken yet are [m_nStart, m_nEnd)
    size_t m_nEnd = 0;
    size_t m_nScanned = 0; // where the search for the line break goes on
    size_t m_nLineEnd = NO_LINE_END;
    bool m_bDiscarding = false; // inside a line that is too long, until its line break
    bool m_bTooLong = false;    // a line was too long; its refusal is the next thing taken
};
