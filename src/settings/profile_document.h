// The text of an INI file held in memory, read and edited with the semantics of the Windows
// private profile functions. Every line that is not the one being changed stays as it was,
// comments, unknown sections and line endings included. The text is split into sections once;
// a section's keys are indexed on its first lookup, so that a lookup or an edit costs the same
// however long the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ProfileDocument {
public:
    ProfileDocument();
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

    // A key line of a section, read as Find reads it. The views are into the document: they
    // hold until it is next changed.
    struct Entry {
        std::string_view key;
        std::string_view value;
    };
    // The key lines of a section in file order, every one of them, for readers of many keys.
    std::vector<Entry> Entries(std::string_view section) const;
    // Every line of the file as the reader takes it, numbered from 1, for a check by hand.
    struct LineInfo {
        enum class What : uint8_t { NOTHING, STRAY, HEADER, ENTRY };
        size_t number = 0;
        What what = What::NOTHING; // NOTHING: blank or a comment; STRAY: text the reader skips
        std::string_view name;     // the section name, or the key
        std::string_view value;    // an entry's value, read as Find reads it
        std::string_view text;     // the whole line, without its line ending
    };
    std::vector<LineInfo> AllLines() const;
    // The key names of a section in file order.
    std::vector<std::string> Keys(std::string_view section) const;
    bool HasSection(std::string_view section) const { return FindSection(section) != nullptr; }

    // Replaces the key's line, or adds it at the end of its section, or adds the section at
    // the end. A value that would not read back as written is quoted. False, and nothing
    // changed, when the names or the value cannot be held on one line of the file.
    bool SetString(std::string_view section, std::string_view key, std::string_view value);
    bool SetInt(std::string_view section, std::string_view key, int value);

    // Whether SetString can hold the value: no line break and no NUL.
    static bool CanHoldValue(std::string_view value);
    // A value read as GetInt reads it.
    static int ParseInt(std::string_view value, int defaultValue);

private:
    enum class Ending : uint8_t { NONE, LF, CRLF };

    enum class Kind : uint8_t { OTHER, HEADER, ENTRY };

    // A line and what it means to the reader, worked out once when the line is made.
    class Line {
    public:
        Line(std::string text, Ending ending);

        const std::string& Text() const { return m_text; }
        Ending LineEnding() const { return m_ending; }
        void SetLineEnding(Ending ending) { m_ending = ending; }
        Kind LineKind() const { return m_kind; }
        // The section name or the key, trimmed.
        std::string_view Name() const { return Part(m_nameAt, m_nameSize); }
        // An entry's value, trimmed, quotes still on.
        std::string_view Value() const { return Part(m_valueAt, m_valueSize); }

    private:
        std::string_view Part(uint32_t at, uint32_t size) const {
            return std::string_view(m_text).substr(at, size);
        }

        std::string m_text; // without its line ending
        Ending m_ending;    // NONE only for a last line that has none
        Kind m_kind = Kind::OTHER;
        uint32_t m_nameAt = 0;
        uint32_t m_nameSize = 0;
        uint32_t m_valueAt = 0;
        uint32_t m_valueSize = 0;
    };

    // Section and key names compare without regard to ASCII case; so do they hash.
    struct FoldedHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const noexcept;
    };
    struct FoldedEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const noexcept;
    };
    using NameIndex = std::unordered_map<std::string, size_t, FoldedHash, FoldedEqual>;

    // The lines from a section's header up to the next header; the first section holds the lines
    // before the first header and has no name.
    struct Section {
        std::vector<Line> lines;
        size_t lastEntry = 0; // the last key line, or the header: where a new key goes after
        mutable std::optional<NameIndex> keys; // key name -> its first line, made when needed
    };

    const Section* FindSection(std::string_view section) const;
    const NameIndex& KeysOf(const Section& section) const;
    std::optional<size_t> FindKey(const Section& section, std::string_view key) const;
    // Adds a line at `index` of the section, the file's last line ending first where it had none.
    void InsertLine(Section& section, size_t index, std::string text);
    Section& AddSection(std::string_view name);

    std::string m_byteOrderMark; // a UTF-8 mark some Windows editors put first, kept as found
    std::vector<Section> m_sections;
    NameIndex m_sectionIndex;      // section name -> its first section
    Ending m_newline = Ending::LF; // the file's own style, taken from its first line ending
};
