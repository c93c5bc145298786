#include "settings/profile_document.h"

#include "settings/ascii_case.h"

#include <algorithm>
#include <climits>

namespace {

constexpr std::string_view kBlanks = " \t\r\v\f";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view s) {
    size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

bool IsQuoted(std::string_view s) {
    return s.size() >= 2 && s.front() == s.back() && (s.front() == '"' || s.front() == '\'');
}

// What one line means to the reader. Anything that is neither a section header nor a key line
// (comments, blank lines, stray text) is carried along untouched.
struct ParsedLine {
    enum Kind { Other, Header, Entry } kind = Other;
    std::string_view name;  // section name or key, trimmed
    std::string_view value; // trimmed, quotes still on
};

ParsedLine ParseLine(std::string_view line) {
    std::string_view s = Trim(line);
    if (s.empty() || s.front() == ';')
        return {};
    if (s.front() == '[') {
        size_t close = s.find(']');
        if (close == std::string_view::npos)
            return {};
        return {ParsedLine::Header, Trim(s.substr(1, close - 1)), {}};
    }
    size_t equals = s.find('=');
    if (equals == std::string_view::npos)
        return {};
    return {ParsedLine::Entry, Trim(s.substr(0, equals)), Trim(s.substr(equals + 1))};
}

bool HoldsLineBreakOrNul(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool IsTrimmed(std::string_view s) {
    return Trim(s).size() == s.size();
}

bool CanBeSectionName(std::string_view s) {
    return IsTrimmed(s) && !HoldsLineBreakOrNul(s) && s.find(']') == std::string_view::npos;
}

bool CanBeKey(std::string_view s) {
    return !s.empty() && IsTrimmed(s) && !HoldsLineBreakOrNul(s) &&
           s.find('=') == std::string_view::npos && s.front() != ';' && s.front() != '[';
}

// The reader trims blanks and strips enclosing quotes; a value that would lose either is put
// in one more pair of quotes, which Windows reads back the same way.
std::string EncodeValue(std::string_view value) {
    bool blankAtEnd = !value.empty() && !IsTrimmed(value);
    if (blankAtEnd || IsQuoted(value))
        return "\"" + std::string(value) + "\"";
    return std::string(value);
}

int ParseLeadingInt(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    long long magnitude = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            break;
        magnitude = std::min(magnitude * 10 + (c - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    long long value = negative ? -magnitude : magnitude;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

} // namespace

ProfileDocument::ProfileDocument(std::string_view text) {
    if (text.starts_with(kUtf8ByteOrderMark)) {
        m_byteOrderMark = kUtf8ByteOrderMark;
        text.remove_prefix(kUtf8ByteOrderMark.size());
    }
    bool styleTaken = false;
    while (!text.empty()) {
        Line line;
        size_t newline = text.find('\n');
        std::string_view content = text.substr(0, newline);
        if (newline == std::string_view::npos) {
            text = {};
        } else {
            line.ending = content.ends_with('\r') ? "\r\n" : "\n";
            content = content.substr(0, newline + 1 - line.ending.size());
            text.remove_prefix(newline + 1);
            if (!styleTaken) {
                m_newline = line.ending;
                styleTaken = true;
            }
        }
        line.text = content;
        m_lines.push_back(std::move(line));
    }
}

std::string ProfileDocument::Text() const {
    std::string text = m_byteOrderMark;
    for (const Line& line : m_lines)
        text += line.text + line.ending;
    return text;
}

std::optional<ProfileDocument::SectionRange>
ProfileDocument::FindSection(std::string_view section) const {
    for (size_t i = 0; i < m_lines.size(); ++i) {
        ParsedLine parsed = ParseLine(m_lines[i].text);
        if (parsed.kind != ParsedLine::Header || !EqualsIgnoringCase(parsed.name, section))
            continue;
        size_t end = i + 1;
        while (end < m_lines.size() && ParseLine(m_lines[end].text).kind != ParsedLine::Header)
            ++end;
        return SectionRange{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> ProfileDocument::FindKey(const SectionRange& range,
                                               std::string_view key) const {
    for (size_t i = range.header + 1; i < range.end; ++i) {
        ParsedLine parsed = ParseLine(m_lines[i].text);
        if (parsed.kind == ParsedLine::Entry && EqualsIgnoringCase(parsed.name, key))
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> ProfileDocument::Find(std::string_view section,
                                                 std::string_view key) const {
    std::optional<SectionRange> range = FindSection(section);
    if (!range)
        return std::nullopt;
    std::optional<size_t> index = FindKey(*range, key);
    if (!index)
        return std::nullopt;
    std::string_view value = ParseLine(m_lines[*index].text).value;
    if (IsQuoted(value))
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

std::string ProfileDocument::GetString(std::string_view section, std::string_view key,
                                       std::string_view defaultValue) const {
    return Find(section, key).value_or(std::string(defaultValue));
}

int ProfileDocument::GetInt(std::string_view section, std::string_view key,
                            int defaultValue) const {
    std::optional<std::string> value = Find(section, key);
    if (!value || value->empty())
        return defaultValue;
    return ParseLeadingInt(*value);
}

std::vector<std::string> ProfileDocument::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    if (std::optional<SectionRange> range = FindSection(section)) {
        for (size_t i = range->header + 1; i < range->end; ++i) {
            ParsedLine parsed = ParseLine(m_lines[i].text);
            if (parsed.kind == ParsedLine::Entry)
                keys.emplace_back(parsed.name);
        }
    }
    return keys;
}

void ProfileDocument::InsertLine(size_t index, std::string text) {
    if (index > 0 && m_lines[index - 1].ending.empty())
        m_lines[index - 1].ending = m_newline;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(index),
                   Line{std::move(text), m_newline});
}

bool ProfileDocument::SetString(std::string_view section, std::string_view key,
                                std::string_view value) {
    if (!CanBeSectionName(section) || !CanBeKey(key) || HoldsLineBreakOrNul(value))
        return false;
    std::optional<SectionRange> range = FindSection(section);
    if (!range) {
        if (!m_lines.empty() && !Trim(m_lines.back().text).empty())
            InsertLine(m_lines.size(), "");
        InsertLine(m_lines.size(), "[" + std::string(section) + "]");
        InsertLine(m_lines.size(), std::string(key) + "=" + EncodeValue(value));
        return true;
    }
    if (std::optional<size_t> index = FindKey(*range, key)) {
        // The key keeps the spelling it has in the file.
        std::string text =
            std::string(ParseLine(m_lines[*index].text).name) + "=" + EncodeValue(value);
        m_lines[*index].text = std::move(text);
        return true;
    }
    // After the section's last key, so that blank lines and comments that lead into the next
    // section stay with it.
    size_t after = range->header;
    for (size_t i = range->header + 1; i < range->end; ++i) {
        if (ParseLine(m_lines[i].text).kind == ParsedLine::Entry)
            after = i;
    }
    InsertLine(after + 1, std::string(key) + "=" + EncodeValue(value));
    return true;
}

bool ProfileDocument::SetInt(std::string_view section, std::string_view key, int value) {
    return SetString(section, key, std::to_string(value));
}
