/*
 * Splits INI text into sections of parsed lines, answers lookups by name, and joins the lines back
 * into the same bytes apart from the edits. A lookup goes from the section index to a section,
 * then through that section's key index to a line, whose stored offsets give the value. The
 * indexes hold positions in vectors, not pointers, so an edit has to keep them, lastEntry and the
 * line order in step. Names and value are tested before an edit touches anything, so a refused
 * edit leaves the document unchanged.
 */
#include "settings/profile_document.h"

#include "settings/ascii_case.h"

#include <algorithm>
#include <climits>

namespace {

// The carriage return counts as a blank so that one left on a final line without a newline stays
// out of the value. The newline is absent because lines are already split on it.
constexpr std::string_view kBlanks = " \t\r\v\f";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view s) {
    size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

bool IsQuoted(std::string_view s) {
    // A lone quote character would match itself as both ends, hence the minimum of two.
    return s.size() >= 2 && s.front() == s.back() && (s.front() == '"' || s.front() == '\'');
}

// The value as the reader gives it: one pair of enclosing quotes removed.
std::string_view Unquoted(std::string_view value) {
    return IsQuoted(value) ? value.substr(1, value.size() - 2) : value;
}

// What one line means to the reader. Anything that is neither a section header nor a key line
// (comments, blank lines, stray text) is carried along untouched.
struct ParsedLine {
    enum Kind { Other, Header, Entry } kind = Other;
    std::string_view name;  // section name or key, trimmed
    std::string_view value; // trimmed, quotes still on
};

// The views in the result point into the given line, so its storage has to outlive them.
ParsedLine ParseLine(std::string_view line) {
    std::string_view s = Trim(line);
    if (s.empty() || s.front() == ';')
        return {};
    if (s.front() == '[') {
        // Text after the bracket is dropped: "[ A ] x" gives the name "A". Without a closing
        // bracket the line opens no section.
        size_t close = s.find(']');
        if (close == std::string_view::npos)
            return {};
        return {ParsedLine::Header, Trim(s.substr(1, close - 1)), {}};
    }
    // The first equals sign splits, so "a=b=c" is the key "a" with the value "b=c".
    size_t equals = s.find('=');
    if (equals == std::string_view::npos)
        return {};
    return {ParsedLine::Entry, Trim(s.substr(0, equals)), Trim(s.substr(equals + 1))};
}

bool HoldsLineBreakOrNul(std::string_view s) {
    return std::ranges::any_of(s, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

bool IsTrimmed(std::string_view s) {
    return Trim(s).size() == s.size();
}

// An empty name passes and is written as "[]", which ParseLine reads back as a header. A closing
// bracket inside would end the name early.
bool CanBeSectionName(std::string_view s) {
    return IsTrimmed(s) && !HoldsLineBreakOrNul(s) && s.find(']') == std::string_view::npos;
}

// On reading, an equals sign would cut the key short, a leading semicolon would make the line a
// comment, and a leading bracket would send it down the header branch.
bool CanBeKey(std::string_view s) {
    return !s.empty() && IsTrimmed(s) && !HoldsLineBreakOrNul(s) &&
           s.find('=') == std::string_view::npos && s.front() != ';' && s.front() != '[';
}

// The line of a key as the writer makes it. The reader trims blanks and strips enclosing quotes;
// a value that would lose either is put in one more pair of quotes, which Windows reads back the
// same way.
std::string KeyLine(std::string_view key, std::string_view value) {
    // A value that already has quotes gets a second pair because Unquoted takes off just one: "x"
    // with its quotes is stored as ""x"" and comes back as "x". A single quote character needs
    // none, as IsQuoted does not match it.
    const bool quoted = (!value.empty() && !IsTrimmed(value)) || IsQuoted(value);
    std::string line;
    line.reserve(key.size() + value.size() + 3);
    line.append(key).append(1, '=');
    if (quoted)
        line += '"';
    line.append(value);
    if (quoted)
        line += '"';
    return line;
}

} // namespace

// Has to fold just as FoldedEqual does: the map finds a name only if names that compare equal also
// hash alike.
size_t ProfileDocument::FoldedHash::operator()(std::string_view name) const noexcept {
    // FNV-1a over the folded bytes.
    size_t hash = 14695981039346656037ull;
    // The cast keeps bytes above 0x7F from being sign-extended into the upper bits of the hash
    // where char is signed.
    for (char c : name)
        hash = (hash ^ static_cast<unsigned char>(FoldAsciiCase(c))) * 1099511628211ull;
    return hash;
}

bool ProfileDocument::FoldedEqual::operator()(std::string_view a,
                                              std::string_view b) const noexcept {
    return EqualsIgnoringCase(a, b);
}

// Offsets are stored instead of views because a Line moves when its vector grows, and a short
// string's characters move with it, which would leave views dangling.
ProfileDocument::Line::Line(std::string text, Ending ending)
    : m_text(std::move(text)), m_ending(ending) {
    // Parses the member, not the parameter, which has been moved from; the offsets below are
    // measured from the member's data.
    const ParsedLine parsed = ParseLine(m_text);
    m_kind = parsed.kind == ParsedLine::Header  ? Kind::HEADER
             : parsed.kind == ParsedLine::Entry ? Kind::ENTRY
                                                : Kind::OTHER;
    // Lines are shorter than the profile's size limit, far below 4 GiB.
    auto offset = [this](std::string_view part) {
        // An empty part may have a null data pointer, so it gets offset 0 without any subtraction.
        // For " Port = 22" the name is at 1 with size 4 and the value at 8 with size 2.
        return static_cast<uint32_t>(part.empty() ? 0 : part.data() - m_text.data());
    };
    m_nameAt = offset(parsed.name);
    m_nameSize = static_cast<uint32_t>(parsed.name.size());
    m_valueAt = offset(parsed.value);
    m_valueSize = static_cast<uint32_t>(parsed.value.size());
}

// The unnamed first section exists from the start, so m_sections.back() is valid even before any
// header. It is not in m_sectionIndex, so lookups by name do not reach its keys.
ProfileDocument::ProfileDocument() : m_sections(1) {}

ProfileDocument::ProfileDocument(std::string_view text) : m_sections(1) {
    if (text.starts_with(kUtf8ByteOrderMark)) {
        m_byteOrderMark = kUtf8ByteOrderMark;
        text.remove_prefix(kUtf8ByteOrderMark.size());
    }
    bool styleTaken = false;
    while (!text.empty()) {
        Ending ending = Ending::NONE;
        size_t newline = text.find('\n');
        std::string_view content = text.substr(0, newline);
        // A last line without a newline keeps Ending::NONE. Text that does end in a newline gives
        // no extra empty line, since the loop stops once nothing is left.
        if (newline == std::string_view::npos) {
            text = {};
        } else {
            ending = content.ends_with('\r') ? Ending::CRLF : Ending::LF;
            content.remove_suffix(ending == Ending::CRLF ? 1 : 0);
            text.remove_prefix(newline + 1);
            // The first line ending found decides the style of added lines; in a file of mixed
            // endings the existing lines still keep their own.
            if (!styleTaken) {
                m_newline = ending;
                styleTaken = true;
            }
        }

        Line line(std::string(content), ending);
        if (line.LineKind() == Kind::HEADER) {
            // The size before emplace_back is the index the new section will get. For a repeated
            // name emplace keeps the earlier entry, so the later section is stored and written out
            // but not found by name.
            m_sectionIndex.emplace(std::string(line.Name()), m_sections.size());
            m_sections.emplace_back();
        } else if (line.LineKind() == Kind::ENTRY) {
            // Taken before the push_back below, so the size is the index this line is about to
            // have.
            m_sections.back().lastEntry = m_sections.back().lines.size();
        }
        m_sections.back().lines.push_back(std::move(line));
    }
}

std::string ProfileDocument::Text() const {
    size_t size = m_byteOrderMark.size();
    for (const Section& section : m_sections) {
        // Two bytes a line is the most an ending takes, so the reserved size is an upper bound.
        for (const Line& line : section.lines)
            size += line.Text().size() + 2;
    }
    std::string text;
    text.reserve(size);
    text += m_byteOrderMark;
    for (const Section& section : m_sections) {
        for (const Line& line : section.lines) {
            text += line.Text();
            if (line.LineEnding() == Ending::CRLF)
                text += '\r';
            if (line.LineEnding() != Ending::NONE)
                text += '\n';
        }
    }
    return text;
}

// The pointer holds until a section is added, which may move the whole vector.
const ProfileDocument::Section* ProfileDocument::FindSection(std::string_view section) const {
    auto found = m_sectionIndex.find(section);
    return found == m_sectionIndex.end() ? nullptr : &m_sections[found->second];
}

// Fills the cache on first use even though the method is const, so lookups on one document from
// several threads need a lock around them.
const ProfileDocument::NameIndex& ProfileDocument::KeysOf(const Section& section) const {
    if (!section.keys) {
        NameIndex& keys = section.keys.emplace();
        keys.reserve(section.lines.size());
        for (size_t i = 1; i < section.lines.size(); ++i) {
            if (section.lines[i].LineKind() == Kind::ENTRY)
                keys.emplace(std::string(section.lines[i].Name()), i);
        }
    }
    return *section.keys;
}

std::optional<size_t> ProfileDocument::FindKey(const Section& section, std::string_view key) const {
    const NameIndex& keys = KeysOf(section);
    auto found = keys.find(key);
    if (found == keys.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::string> ProfileDocument::Find(std::string_view section,
                                                 std::string_view key) const {
    const Section* found = FindSection(section);
    if (found == nullptr)
        return std::nullopt;
    std::optional<size_t> index = FindKey(*found, key);
    if (!index)
        return std::nullopt;
    // Returned as a copy, so it outlives later edits, unlike the views from Entries.
    return std::string(Unquoted(found->lines[*index].Value()));
}

std::string ProfileDocument::GetString(std::string_view section, std::string_view key,
                                       std::string_view defaultValue) const {
    // The default stands in for a missing key only: "key=" gives an empty string here, while
    // GetInt gives its default for it.
    return Find(section, key).value_or(std::string(defaultValue));
}

int ProfileDocument::GetInt(std::string_view section, std::string_view key,
                            int defaultValue) const {
    std::optional<std::string> value = Find(section, key);
    return value ? ParseInt(*value, defaultValue) : defaultValue;
}

int ProfileDocument::ParseInt(std::string_view value, int defaultValue) {
    if (value.empty())
        return defaultValue;
    bool negative = false;
    if (value.front() == '-' || value.front() == '+') {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    long long magnitude = 0;
    for (char c : value) {
        if (c < '0' || c > '9')
            break;
        // The cap is one above INT_MAX so that -2147483648 can still be formed. Capping at each
        // digit also keeps the product far inside long long, however many digits follow. A
        // positive 2147483648 is brought down to 2147483647 by the clamp below.
        magnitude = std::min(magnitude * 10 + (c - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    long long number = negative ? -magnitude : magnitude;
    return static_cast<int>(std::clamp<long long>(number, INT_MIN, INT_MAX));
}

// Repeated keys all appear here, though Find sees just the first; a later section of the same name
// is not read.
std::vector<ProfileDocument::Entry> ProfileDocument::Entries(std::string_view section) const {
    std::vector<Entry> entries;
    if (const Section* found = FindSection(section)) {
        entries.reserve(found->lines.size());
        for (size_t i = 1; i < found->lines.size(); ++i) {
            const Line& line = found->lines[i];
            if (line.LineKind() == Kind::ENTRY)
                entries.push_back({line.Name(), Unquoted(line.Value())});
        }
    }
    return entries;
}

std::vector<ProfileDocument::LineInfo> ProfileDocument::AllLines() const {
    std::vector<LineInfo> lines;
    for (const Section& section : m_sections) {
        for (const Line& line : section.lines) {
            // Sections lie in file order, so the count of lines gathered so far plus one is the
            // line number in the file.
            LineInfo info{lines.size() + 1, LineInfo::What::NOTHING, line.Name(), {}, line.Text()};
            if (line.LineKind() == Kind::HEADER) {
                info.what = LineInfo::What::HEADER;
            } else if (line.LineKind() == Kind::ENTRY) {
                info.what = LineInfo::What::ENTRY;
                info.value = Unquoted(line.Value());
            } else {
                // Kind::OTHER covers both cases; "[abc" without its bracket or plain words come
                // out as STRAY.
                const std::string_view trimmed = Trim(line.Text());
                if (!trimmed.empty() && trimmed.front() != ';')
                    info.what = LineInfo::What::STRAY;
            }
            lines.push_back(info);
        }
    }
    return lines;
}

std::vector<std::string> ProfileDocument::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    for (const Entry& entry : Entries(section))
        keys.emplace_back(entry.key);
    return keys;
}

// The section has to be an element of m_sections, as the search below tells it apart by address.
// Inserting shifts later lines, so the caller must see to the key index and lastEntry.
void ProfileDocument::InsertLine(Section& section, size_t index, std::string text) {
    Line* previous = nullptr;
    if (index > 0) {
        previous = &section.lines[index - 1];
    } else {
        // Only a new section starts at its first line: what comes before is the file's end.
        for (auto it = m_sections.rbegin(); it != m_sections.rend() && previous == nullptr; ++it) {
            if (&*it != &section && !it->lines.empty())
                previous = &it->lines.back();
        }
    }
    // Without this, adding "b=2" after a final "a=1" would give "a=1b=2".
    if (previous != nullptr && previous->LineEnding() == Ending::NONE)
        previous->SetLineEnding(m_newline);
    section.lines.insert(section.lines.begin() + static_cast<std::ptrdiff_t>(index),
                         Line(std::move(text), m_newline));
}

ProfileDocument::Section& ProfileDocument::AddSection(std::string_view name) {
    auto last = std::find_if(m_sections.rbegin(), m_sections.rend(),
                             [](const Section& section) { return !section.lines.empty(); });
    // Puts one blank line between the old end and the new header: "[A]", "x=1" becomes "[A]",
    // "x=1", "", "[B]". It goes after the last key, so no indexed position shifts. This has to
    // come before emplace_back, which invalidates `last`.
    if (last != m_sections.rend() && !Trim(last->lines.back().Text()).empty())
        InsertLine(*last, last->lines.size(), "");
    m_sectionIndex.emplace(std::string(name), m_sections.size());
    Section& added = m_sections.emplace_back();
    InsertLine(added, 0, "[" + std::string(name) + "]");
    return added;
}

bool ProfileDocument::SetString(std::string_view section, std::string_view key,
                                std::string_view value) {
    if (!CanBeSectionName(section) || !CanBeKey(key) || HoldsLineBreakOrNul(value))
        return false;
    auto found = m_sectionIndex.find(section);
    Section& target =
        found == m_sectionIndex.end() ? AddSection(section) : m_sections[found->second];
    // Also builds the index for a section just added, which the emplace into target.keys below
    // relies on.
    const NameIndex& keys = KeysOf(target);
    if (auto existing = keys.find(key); existing != keys.end()) {
        // The key keeps the spelling it has in the file.
        Line& line = target.lines[existing->second];
        // KeyLine copies the name into a new string before the assignment replaces the text that
        // Name() points into. Blanks around the equals sign are not kept: " Port = 22" set to 80
        // becomes "Port=80".
        line = Line(KeyLine(line.Name(), value), line.LineEnding());
        return true;
    }
    // After the section's last key, so that blank lines and comments that lead into the next
    // section stay with it. Only such lines follow, so no key's line number changes.
    const size_t at = target.lastEntry + 1;
    // With a header, one key and a comment, lastEntry is 1, the new key goes to 2 and the comment
    // moves to 3. In a new section lastEntry is 0, so the key follows the header.
    InsertLine(target, at, KeyLine(key, value));
    target.keys->emplace(std::string(key), at);
    target.lastEntry = at;
    return true;
}

bool ProfileDocument::SetInt(std::string_view section, std::string_view key, int value) {
    // Digits and a minus sign pass the value test, so false here means a name was refused.
    return SetString(section, key, std::to_string(value));
}

bool ProfileDocument::CanHoldValue(std::string_view value) {
    return !HoldsLineBreakOrNul(value);
}
