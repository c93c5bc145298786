/*
 * Reads a profile's text for mistakes and lists them by line, with the effect each has on what is
 * read. ProfileDocument splits the text into lines; Checker takes them in file order, remembering
 * the current section and the keys seen in it, and judges single values on the way. The records of
 * [Trust] are only collected then, since "Len" may stand before or after them, and are compared
 * with it and with each other once all lines are taken. The findings are sorted last.
 */
#include "settings/profile_check.h"

#include "platform/visible_text.h"
#include "settings/ascii_case.h"
#include "settings/profile_document.h"
#include "settings/router_list.h"
#include "settings/system_profile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <map>
#include <optional>
#include <set>

namespace {

using What = ProfileDocument::LineInfo::What;
using Severity = ProfileFinding::Severity;

// TakeEntry compares m_section with these spellings exactly, so a name changed here has to change
// there as well.
constexpr std::array<std::string_view, 4> kSections = {"KOV", "Trust", "TEXT_VIEW", "Policy"};
// The order matters: Record::fields is indexed by it, and the code below uses 0 for the title, 3
// for the serial number and 4 for the public key.
constexpr std::array<std::string_view, 5> kRecordKeys = {"Title", "Name", "Address", "Serial",
                                                         "PublicKey"};
// The message in CheckKey spells the number out, so the two change together.
constexpr size_t kKeyDigits = 128;

// The sets of names seen compare exactly; folding first makes "PrxPort" and "PRXPORT" one name.
std::string Folded(std::string_view text) {
    std::string folded(text);
    std::ranges::transform(folded, folded.begin(), FoldAsciiCase);
    return folded;
}

bool IsOneOf(std::string_view name, const auto& names) {
    return std::ranges::any_of(names, [name](auto known) { return EqualsIgnoringCase(name, known); });
}

// The whole text has to be the number: "", "12a", " 12", "+12" and a value too large for long give
// nothing, while "-3" gives -3 and "007" gives 7. Callers check sign and range themselves.
std::optional<long> WholeNumber(std::string_view text) {
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool IsOnOrOff(std::string_view value) {
    return EqualsIgnoringCase(value, "ON") || EqualsIgnoringCase(value, "OFF");
}

struct RecordKey {
    size_t field = 0;
    long number = 0; // 0: no record key
};

// "Serial12" names field Serial of record 12; the number written as "%d" writes it.
RecordKey RecordKeyOf(std::string_view key) {
    for (size_t field = 0; field < kRecordKeys.size(); ++field) {
        const std::string_view base = kRecordKeys[field];
        // At least one character has to follow the field's name, so a bare "Serial" is no record
        // key.
        if (key.size() <= base.size() || !EqualsIgnoringCase(key.substr(0, base.size()), base))
            continue;
        const std::string_view digits = key.substr(base.size());
        const std::optional<long> number = WholeNumber(digits);
        // "Serial0", "Serial-1" and "Serial012" fall through to number 0, and TakeTrust reports
        // them as unknown keys.
        if (number && *number > 0 && digits.front() != '0')
            return {field, *number};
    }
    return {};
}

struct Record {
    size_t line = 0; // its first key line
    // A key that is absent stays std::nullopt and one without a value is "". CheckRecords needs
    // the difference, both for missing keys and for removed records.
    std::array<std::optional<std::string>, 5> fields;
};

class Checker {
public:
    std::vector<ProfileFinding> Run(std::string_view text) {
        const ProfileDocument document(text);
        for (const ProfileDocument::LineInfo& line : document.AllLines())
            Take(line);
        CheckRecords();
        // CheckRecords adds findings for lines further up, hence the sort; being stable, it keeps
        // findings on one line in the order they were made.
        std::ranges::stable_sort(m_findings, {}, &ProfileFinding::line);
        return m_findings;
    }

private:
    void Report(size_t line, Severity severity, std::string text) {
        m_findings.push_back({line, severity, std::move(text)});
    }

    void Take(const ProfileDocument::LineInfo& line) {
        switch (line.what) {
        case What::NOTHING:
            return;
        case What::STRAY:
            Report(line.number, Severity::WARNING,
                   "\"" + VisibleText(line.text) + "\" is neither [SECTION] nor KEY=VALUE: ignored");
            return;
        case What::HEADER:
            TakeHeader(line);
            return;
        case What::ENTRY:
            TakeEntry(line);
            return;
        }
    }

    void TakeHeader(const ProfileDocument::LineInfo& line) {
        const std::string name = VisibleText(line.name);
        // Cleared before the header is judged, so that a repeated or unknown section leaves
        // m_section empty and TakeEntry passes over its keys without a finding for each.
        m_section = {};
        m_keys.clear();
        if (!m_sectionsSeen.insert(Folded(line.name)).second) {
            Report(line.number, Severity::WARNING,
                   "[" + name + "] again: only the first [" + name + "] is read, this one is ignored");
        } else if (!IsOneOf(line.name, kSections)) {
            Report(line.number, Severity::WARNING, "unknown section [" + name + "]: ignored");
        } else {
            // Keeps the spelling of kSections, not the file's: "[kov]" becomes "KOV". The search
            // cannot fail, as IsOneOf has just found the name, and the view stays valid because
            // the table is constant.
            m_section = *std::ranges::find_if(
                kSections, [&](std::string_view known) { return EqualsIgnoringCase(known, line.name); });
        }
        // Set for ignored sections too; their entries would otherwise be reported as standing in
        // no section.
        m_inSection = true;
    }

    void TakeEntry(const ProfileDocument::LineInfo& line) {
        if (!m_inSection) {
            Report(line.number, Severity::WARNING,
                   VisibleText(line.name) + " is in no section: ignored");
            return;
        }
        if (m_section.empty())
            return; // an ignored section, reported at its header
        const std::string key = VisibleText(line.name);
        // Returning here also keeps a repeated key from being judged by its value, or from
        // replacing the first one's value in a record.
        if (!m_keys.insert(Folded(line.name)).second) {
            Report(line.number, Severity::WARNING, key + " again: only the first is read");
            return;
        }
        if (m_section == "KOV")
            TakeSetting(line, key);
        else if (m_section == "Trust")
            TakeTrust(line, key);
        else if (m_section == "Policy")
            TakePolicy(line, key);
        else if (!EqualsIgnoringCase(line.name, "TxtPath"))
            Unknown(line, key);
    }

    void Unknown(const ProfileDocument::LineInfo& line, const std::string& key) {
        Report(line.number, Severity::WARNING,
               "unknown key " + key + " in [" + std::string(m_section) + "]: ignored");
    }

    void TakeSetting(const ProfileDocument::LineInfo& line, const std::string& key) {
        const std::string value = VisibleText(line.value);
        if (EqualsIgnoringCase(line.name, "PrxPort")) {
            // An empty port is an error as well, unlike the empty ON/OFF values below, which
            // LoadSettings takes as no choice.
            const std::optional<long> port = WholeNumber(line.value);
            if (!port || *port < 1 || *port > 65535)
                Report(line.number, Severity::ERROR,
                       "PrxPort=" + value + " is no port from 1 to 65535");
        } else if (EqualsIgnoringCase(line.name, "RejectNewClients") ||
                   EqualsIgnoringCase(line.name, "Notifications")) {
            // What other text is read as, in step with LoginSettings::LoadSettings:
            // RejectNewClients needs "ON" to be on, Notifications needs "OFF" to be off.
            const bool off = EqualsIgnoringCase(line.name, "RejectNewClients");
            if (!line.value.empty() && !IsOnOrOff(line.value))
                Report(line.number, Severity::WARNING,
                       key + "=" + value + " is neither ON nor OFF: read as " + (off ? "OFF" : "ON"));
        } else if (!EqualsIgnoringCase(line.name, "CentralSite") &&
                   !IsOneOf(line.name, std::array<std::string_view, 5>{"User1", "User2", "User3",
                                                                     "User4", "User5"})) {
            Unknown(line, key);
        }
    }

    void TakePolicy(const ProfileDocument::LineInfo& line, const std::string& key) {
        if (EqualsIgnoringCase(line.name, "Locked")) {
            // Each name is judged by itself, so one line can give several findings, and a wrong
            // name does not hide the next.
            for (const std::string& name : LockedNames(line.value)) {
                if (!IsOneOf(name, LOCKABLE_SETTINGS))
                    Report(line.number, Severity::ERROR,
                           "Locked names " + VisibleText(name) +
                               ", which is no setting that can be locked (CentralSite, PrxPort, "
                               "RejectNewClients, Notifications): nothing is locked by it");
            }
        } else if (EqualsIgnoringCase(line.name, "ManagedRoutersOnly")) {
            if (!line.value.empty() && !IsOnOrOff(line.value))
                Report(line.number, Severity::WARNING,
                       key + "=" + VisibleText(line.value) + " is neither ON nor OFF: read as OFF");
        } else {
            Unknown(line, key);
        }
    }

    void TakeTrust(const ProfileDocument::LineInfo& line, const std::string& key) {
        if (EqualsIgnoringCase(line.name, "Len")) {
            // Noted even when the value is bad: CheckRecords takes 0 here to mean that there is no
            // "Len" at all.
            m_lenLine = line.number;
            const std::optional<long> length = WholeNumber(line.value);
            if (!length || *length < 0)
                Report(line.number, Severity::ERROR,
                       "Len=" + VisibleText(line.value) + " is no number of records: none is read");
            // Text that is no number counts as 0, so "Len=abc" above a record 1 with a title gives
            // a second finding, that the records above 0 are ignored.
            m_length = length.value_or(0);
            return;
        }
        const RecordKey name = RecordKeyOf(line.name);
        if (name.number == 0) {
            Unknown(line, key);
            return;
        }
        // The first key of a number creates its record, whichever field it names; the keys of one
        // record may be scattered over the section.
        Record& record = m_records[name.number];
        if (record.line == 0)
            record.line = line.number;
        record.fields[name.field] = std::string(line.value);
        if (name.field == 4)
            CheckKey(line, key);
    }

    void CheckKey(const ProfileDocument::LineInfo& line, const std::string& key) {
        // An empty key is the user's choice in the configuration: that router never agrees on it.
        if (line.value.empty())
            return;
        // Tested before the length, so a key gets one finding at most. The cast is needed because
        // isxdigit is undefined for a negative char.
        if (!std::ranges::all_of(line.value, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }))
            Report(line.number, Severity::ERROR,
                   key + " is not hexadecimal: no router's key agrees with it");
        else if (line.value.size() != kKeyDigits)
            Report(line.number, Severity::ERROR,
                   key + " has " + std::to_string(line.value.size()) +
                       " hexadecimal digits, not 128: no router's key agrees with it");
    }

    void CheckRecords() {
        if (m_records.empty() && m_lenLine == 0)
            return;
        // Past the test above there is at least one record here, so begin() is valid; it is the
        // record with the lowest number, not the first in the file.
        if (m_lenLine == 0) {
            Report(m_records.begin()->second.line, Severity::ERROR,
                   "[Trust] has no Len: none of its records is read");
            return;
        }
        // The client itself leaves a removed record's keys behind, its title emptied; any other
        // record above "Len" was meant to be read.
        long highest = 0;
        long highestMeant = 0;
        // The map runs in ascending order, so the last number assigned is the highest. With Len=2
        // and a record 3, an empty Title3 leaves highestMeant at 0 and nothing is reported; a
        // Title3 with text, or none at all, makes it 3.
        for (const auto& [number, record] : m_records) {
            highest = number;
            const std::optional<std::string>& title = record.fields[0];
            if (number > m_length && (!title || !title->empty()))
                highestMeant = number;
        }
        if (highestMeant > m_length) {
            Report(m_lenLine, Severity::ERROR,
                   "Len=" + std::to_string(m_length) + ", but there are records up to " +
                       std::to_string(highestMeant) + ": those above " +
                       std::to_string(m_length) + " are ignored");
        } else if (m_length > highest) {
            Report(m_lenLine, Severity::ERROR,
                   "Len=" + std::to_string(m_length) + ", but records go up to " +
                       std::to_string(highest) + " only");
        }
        // Holds pointers into m_records, which must not change until the loop below is done.
        std::vector<std::pair<long, const Record*>> read;
        for (const auto& [number, record] : m_records) {
            if (number <= m_length)
                read.emplace_back(number, &record);
        }
        for (size_t i = 0; i < read.size(); ++i) {
            const auto& [number, record] = read[i];
            std::string missing;
            // Starts at 1, as a record without a title is not reported for it.
            for (size_t field = 1; field < kRecordKeys.size(); ++field) {
                if (!record->fields[field])
                    missing += (missing.empty() ? "" : ", ") + std::string(kRecordKeys[field]) +
                               std::to_string(number);
            }
            if (!missing.empty())
                Report(record->line, Severity::WARNING,
                       "record " + std::to_string(number) + " has no " + missing + ": empty");
            // Compares with the records of lower number and stops at the first match: a record 3
            // equal to both 1 and 2 is reported once, as repeating 1. "Earlier" goes by number,
            // not by place in the file.
            for (size_t j = 0; j < i; ++j) {
                if (ReportedAsDuplicate(*read[j].second, read[j].first, *record, number))
                    break;
            }
        }
    }

    bool ReportedAsDuplicate(const Record& earlier, long earlierNumber, const Record& later,
                             long number) {
        auto field = [](const Record& record, size_t index) {
            // A missing field compares equal to an empty one.
            return record.fields[index].value_or("");
        };
        bool same = true;
        // The title is left out, so two records that differ in nothing else are repeats.
        for (size_t index = 1; index < kRecordKeys.size(); ++index)
            same = same && EqualsIgnoringCase(field(earlier, index), field(later, index));
        const std::string serial = field(later, 3);
        // Comes before the serial number test, which identical records with a serial number would
        // pass as well.
        if (same) {
            Report(later.line, Severity::WARNING,
                   "record " + std::to_string(number) + " repeats record " +
                       std::to_string(earlierNumber));
            return true;
        }
        // Two empty serial numbers say nothing about the routers, so they do not count as a match.
        if (!serial.empty() && EqualsIgnoringCase(serial, field(earlier, 3))) {
            Report(later.line, Severity::WARNING,
                   "record " + std::to_string(number) + " has the serial number of record " +
                       std::to_string(earlierNumber) +
                       ": a router with that serial number is taken for the earlier record");
            return true;
        }
        return false;
    }

    std::vector<ProfileFinding> m_findings;
    std::set<std::string> m_sectionsSeen;
    std::set<std::string> m_keys; // of the current section
    std::string_view m_section;   // known and first of its name; empty otherwise
    bool m_inSection = false;
    std::map<long, Record> m_records;
    size_t m_lenLine = 0;
    long m_length = 0;
};

} // namespace

std::vector<ProfileFinding> CheckProfile(std::string_view text) {
    // Run does not reset what it collects, so each text gets a Checker of its own.
    return Checker().Run(text);
}
