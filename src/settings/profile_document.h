// The text of an INI file held in memory, read and edited with the semantics of the Windows
// private profile functions. Every line that is not the one being changed stays as it was,
// comments, unknown sections and line endings included.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ProfileDocument {
public:
    ProfileDocument() = default;
    explicit ProfileDocument(std::string_view text);

    // The file's bytes: the lines as read, the edited and added lines in between.
    std::string Text() const;

    // The value of the first key of that name in the first section of that name: blanks
    // around it trimmed and one pair of enclosing quotes (double or single) removed.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;
    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view defaultValue) const;
    // The leading decimal number of the value, optionally signed, clamped to the int range; 0
    // when the value does not start with one. A missing key or an empty value gives the default.
    int GetInt(std::string_view section, std::string_view key, int defaultValue) const;

    // The key names of a section in file order.
    std::vector<std::string> Keys(std::string_view section) const;

    // Replaces the key's line, or adds it at the end of its section, or adds the section at
    // the end. A value that would not read back as written is quoted. False, and nothing
    // changed, when the names or the value cannot be held on one line of the file.
    bool SetString(std::string_view section, std::string_view key, std::string_view value);
    bool SetInt(std::string_view section, std::string_view key, int value);

private:
    struct Line {
        std::string text;   // without its line ending
        std::string ending; // "\r\n", "\n", or "" for a last line without one
    };

    // The range of lines [first, last) below the header of a section, when it exists.
    struct SectionRange {
        size_t header;
        size_t end;
    };

    std::optional<SectionRange> FindSection(std::string_view section) const;
    std::optional<size_t> FindKey(const SectionRange& range, std::string_view key) const;
    void InsertLine(size_t index, std::string text);

    std::string m_byteOrderMark; // a UTF-8 mark some Windows editors put first, kept as found
    std::vector<Line> m_lines;
    std::string m_newline = "\n"; // the file's own style, taken from its first line ending
};
