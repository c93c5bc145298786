#include "settings/router_list.h"

#include "platform/string_table.h"
#include "platform/visible_text.h"
#include "settings/ascii_case.h"
#include "settings/profile_document.h"
#include "settings/profile_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::string_view kSection = "Trust";
constexpr std::array<std::string_view, 5> kRecordKeys = {"Title", "Name", "Address", "Serial",
                                                         "PublicKey"};

// What each agreeing field adds to a record's score. The serial number outweighs the other
// three together, so it decides which stored router a request is taken for.
constexpr int kSerialAgrees = 8;
constexpr int kAddressAgrees = 4;
constexpr int kKeyAgrees = 2;
constexpr int kNameAgrees = 1;
constexpr int kAllAgree = ROUTER_TRUSTED_SCORE;

std::string RecordKey(std::string_view base, int number) {
    return std::string(base) + std::to_string(number);
}

void ReplaceFirst(std::string& text, char from, char to) {
    size_t at = text.find(from);
    if (at != std::string::npos)
        text[at] = to;
}

// The fields of a record, in the order of kRecordKeys.
constexpr std::array<std::string CRouterInfo::*, 5> kRecordFields = {
    &CRouterInfo::m_strTitle, &CRouterInfo::m_strName, &CRouterInfo::m_strAddress,
    &CRouterInfo::m_strSerial, &CRouterInfo::m_strPublicKey};

// No list longer than this is loaded. A list this long still fits in a profile even when its
// records are empty: "Title100000=" and the four other keys take 71 bytes a record.
constexpr int kMaxRecords = 100000;
static_assert(size_t{kMaxRecords} * 71 < MAX_PROFILE_BYTES);

struct RecordKeyName {
    size_t field = 0; // index into kRecordKeys
    int number = 0;   // from 1; 0 for a key that names no record field
};

// What a key such as "Serial12" names. The number must be written as "%d" writes it, since that
// is the only spelling a lookup finds; a number beyond any list the file can hold is damage and
// names nothing.
RecordKeyName RecordKeyOf(std::string_view key) {
    for (size_t field = 0; field < kRecordKeys.size(); ++field) {
        const std::string_view base = kRecordKeys[field];
        if (key.size() <= base.size() || !EqualsIgnoringCase(key.substr(0, base.size()), base))
            continue;
        std::string_view digits = key.substr(base.size());
        int number = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (error == std::errc() && end == digits.data() + digits.size() && number > 0 &&
            number <= kMaxRecords && digits.front() != '0')
            return {field, number};
    }
    return {};
}

} // namespace

// The records of the section, read in one pass over its lines; the first key of a name counts,
// as for a lookup. Records above the highest number that has any key are empty in every field:
// counting "Len" only up to there keeps a damaged "Len" (say two thousand million) from making
// the client build and save that many empty records.
std::vector<CRouterInfo> ReadRouterRecords(const ProfileDocument& file) {
    const std::vector<ProfileDocument::Entry> entries = file.Entries(kSection);
    std::optional<int> length;
    int highest = 0;
    for (const ProfileDocument::Entry& entry : entries) {
        if (!length && EqualsIgnoringCase(entry.key, "Len"))
            length = ProfileDocument::ParseInt(entry.value, 0);
        highest = std::max(highest, RecordKeyOf(entry.key).number);
    }
    const int count = std::min(length.value_or(0), highest);
    std::vector<CRouterInfo> records(static_cast<size_t>(std::max(count, 0)));
    std::vector<unsigned char> seen(records.size()); // a bit for each field read
    for (const ProfileDocument::Entry& entry : entries) {
        const RecordKeyName name = RecordKeyOf(entry.key);
        if (name.number == 0 || name.number > count)
            continue;
        const size_t index = static_cast<size_t>(name.number - 1);
        const unsigned char bit = static_cast<unsigned char>(1u << name.field);
        if (seen[index] & bit)
            continue;
        seen[index] |= bit;
        records[index].*kRecordFields[name.field] = entry.value;
    }
    // The file holds the title's first TAB as a comma.
    for (CRouterInfo& record : records)
        ReplaceFirst(record.m_strTitle, ',', '\t');
    return records;
}

namespace {

bool CanBeStored(const CRouterInfo& record) {
    return ProfileDocument::CanHoldValue(record.m_strTitle) &&
           ProfileDocument::CanHoldValue(record.m_strName) &&
           ProfileDocument::CanHoldValue(record.m_strAddress) &&
           ProfileDocument::CanHoldValue(record.m_strSerial) &&
           ProfileDocument::CanHoldValue(record.m_strPublicKey);
}

// The records as the next load reads them back: a title's comma comes back as a TAB.
CRouterInfo AsStored(CRouterInfo record) {
    ReplaceFirst(record.m_strTitle, '\t', ',');
    ReplaceFirst(record.m_strTitle, ',', '\t');
    return record;
}

// Writes the records over those the file holds (`onFile`, as read). A record the file holds
// already as it would read back is left as it is, so that a save costs what changed.
bool WriteRecords(ProfileDocument& file, const std::vector<CRouterInfo>& records,
                  const std::vector<CRouterInfo>& onFile) {
    int count = 0;
    for (const CRouterInfo& record : records) {
        ++count;
        if (static_cast<size_t>(count) <= onFile.size() &&
            AsStored(record) == onFile[static_cast<size_t>(count - 1)])
            continue;
        std::string title = record.m_strTitle;
        ReplaceFirst(title, '\t', ',');
        bool written =
            file.SetString(kSection, RecordKey("Title", count), title) &&
            file.SetString(kSection, RecordKey("Name", count), record.m_strName) &&
            file.SetString(kSection, RecordKey("Address", count), record.m_strAddress) &&
            file.SetString(kSection, RecordKey("Serial", count), record.m_strSerial) &&
            file.SetString(kSection, RecordKey("PublicKey", count), record.m_strPublicKey);
        if (!written)
            return false;
    }
    if (!file.SetInt(kSection, "Len", count))
        return false;
    // Only the titles of the dropped records are blanked; their other keys stay, unread,
    // since "Len" bounds the load.
    for (int i = count + 1; i <= static_cast<int>(onFile.size()); ++i) {
        if (!file.SetString(kSection, RecordKey("Title", i), ""))
            return false;
    }
    return true;
}

// What turned one list into another: the records that went and the records that came, each in
// its list's order. A replaced record is one of each.
struct ListChanges {
    std::vector<CRouterInfo> removed;
    std::vector<CRouterInfo> added;
};

std::string RecordIdentity(const CRouterInfo& record) {
    std::string identity;
    for (const std::string* field : {&record.m_strTitle, &record.m_strName, &record.m_strSerial,
                                     &record.m_strAddress, &record.m_strPublicKey})
        identity += std::to_string(field->size()) + ":" + *field;
    return identity;
}

// The records of `from` that `to` holds fewer times, and the other way round.
std::vector<CRouterInfo> Missing(const std::vector<CRouterInfo>& from,
                                 const std::vector<CRouterInfo>& to) {
    std::unordered_map<std::string, int> left;
    for (const CRouterInfo& record : to)
        ++left[RecordIdentity(record)];
    std::vector<CRouterInfo> missing;
    for (const CRouterInfo& record : from) {
        int& count = left[RecordIdentity(record)];
        if (count > 0)
            --count;
        else
            missing.push_back(record);
    }
    return missing;
}

ListChanges Difference(const std::vector<CRouterInfo>& from, const std::vector<CRouterInfo>& to) {
    return {Missing(from, to), Missing(to, from)};
}

// Makes this client's changes in the list as another client left it: a record this client
// replaced is replaced there in its place, one it removed goes, one it added comes at the end.
// Where the other client changed or removed the same record, this client's version is added,
// so that neither is lost; a record the list holds already is not added twice.
void ApplyChanges(const ListChanges& changes, std::vector<CRouterInfo>& records) {
    auto find = [&records](const CRouterInfo& record) {
        return std::find(records.begin(), records.end(), record);
    };
    auto add = [&](const CRouterInfo& record) {
        if (find(record) == records.end())
            records.push_back(record);
    };
    const size_t replaced = std::min(changes.removed.size(), changes.added.size());
    for (size_t i = 0; i < replaced; ++i) {
        auto old = find(changes.removed[i]);
        if (old != records.end() && find(changes.added[i]) == records.end())
            *old = changes.added[i];
        else
            add(changes.added[i]);
    }
    for (size_t i = replaced; i < changes.removed.size(); ++i) {
        auto old = find(changes.removed[i]);
        if (old != records.end())
            records.erase(old);
    }
    for (size_t i = replaced; i < changes.added.size(); ++i)
        add(changes.added[i]);
}

bool FieldAgrees(const std::string& stored, const std::string& requested) {
    return !stored.empty() && EqualsIgnoringCase(stored, requested);
}

} // namespace

int RouterScore(const CRouterInfo& stored, const CRouterInfo& request) {
    int score = 0;
    if (FieldAgrees(stored.m_strSerial, request.m_strSerial))
        score += kSerialAgrees;
    if (FieldAgrees(stored.m_strAddress, request.m_strAddress))
        score += kAddressAgrees;
    if (FieldAgrees(stored.m_strPublicKey, request.m_strPublicKey))
        score += kKeyAgrees;
    if (FieldAgrees(stored.m_strName, request.m_strName))
        score += kNameAgrees;
    return score;
}

namespace {

// The router's texts and the stored ones are shown in their visible form: a name must not be
// able to erase the question it is asked about.
std::string UnknownRouterPrompt(const CRouterInfo& request) {
    return LoadString(IDS_TRUST_UNKNOWN_ROUTER) + std::string("Name\t\t: ") +
           VisibleText(request.m_strName) + "\nAddress\t\t: " + VisibleText(request.m_strAddress) +
           "\nSerial number\t: " + VisibleText(request.m_strSerial) + "\n" +
           LoadString(IDS_TRUST_QUESTION);
}

std::string ChangedRouterPrompt(const CRouterInfo& request, const CRouterInfo& stored, int score) {
    std::string prompt = FormatString(IDS_TRUST_CHANGED, VisibleText(request.m_strName));
    if (!(score & kNameAgrees))
        prompt += FormatString(IDS_TRUST_NAME_CHANGED, VisibleText(stored.m_strName),
                               VisibleText(request.m_strName));
    if (!(score & kSerialAgrees))
        prompt += FormatString(IDS_TRUST_SERIAL_CHANGED, VisibleText(stored.m_strSerial),
                               VisibleText(request.m_strSerial));
    if (!(score & kAddressAgrees))
        prompt += FormatString(IDS_TRUST_ADDRESS_CHANGED, VisibleText(stored.m_strAddress),
                               VisibleText(request.m_strAddress));
    if (!(score & kKeyAgrees))
        prompt += LoadString(IDS_TRUST_KEY_CHANGED);
    return prompt + LoadString(IDS_TRUST_QUESTION);
}

} // namespace

std::string TrustPrompt(const CRouterInfo& request, const CRouterInfo* best, int score) {
    if (score == kAllAgree)
        return "";
    if (best == nullptr)
        return UnknownRouterPrompt(request);
    return ChangedRouterPrompt(request, *best, score);
}

CRouterList::CRouterList(ProfileFile& profile) : m_profile(profile) {}

void CRouterList::Append(const CRouterInfo& record) {
    m_records.push_back(record);
}

void CRouterList::RemoveAll() {
    m_records.clear();
}

void CRouterList::RemoveFirst() {
    if (!m_records.empty())
        m_records.pop_front();
}

void CRouterList::Load() {
    Load(m_profile.Read());
}

void CRouterList::Load(const ProfileDocument& file) {
    m_stored = ReadRouterRecords(file);
    m_records.assign(m_stored.begin(), m_stored.end());
}

bool CRouterList::Save() {
    std::optional<std::vector<CRouterInfo>> merged;
    std::vector<CRouterInfo> stored;
    const bool written = m_profile.Update([&](ProfileDocument& file) {
        std::vector<CRouterInfo> records(m_records.begin(), m_records.end());
        const std::vector<CRouterInfo> onFile = ReadRouterRecords(file);
        // Another client saved since this one last met the file: its list is the base. A file
        // without the section (a new one, or one removed meanwhile) takes this list whole.
        if (onFile != m_stored && file.HasSection(kSection)) {
            std::vector<CRouterInfo> theirs = onFile;
            ApplyChanges(Difference(m_stored, records), theirs);
            records = theirs;
            merged = std::move(theirs);
        }
        std::erase_if(records, [](const CRouterInfo& record) { return !CanBeStored(record); });
        if (!WriteRecords(file, records, onFile))
            return false;
        stored.reserve(records.size());
        for (CRouterInfo& record : records)
            stored.push_back(AsStored(std::move(record)));
        return true;
    });
    if (!written)
        return false;
    if (merged)
        Adopt(*merged);
    m_stored = std::move(stored);
    return true;
}

void CRouterList::Adopt(const std::vector<CRouterInfo>& records) {
    // The records both lists hold keep their nodes, so that what MatchRouter handed out stays
    // where it was.
    std::unordered_map<std::string, std::vector<std::list<CRouterInfo>::iterator>> nodes;
    for (auto node = m_records.begin(); node != m_records.end(); ++node)
        nodes[RecordIdentity(*node)].push_back(node);
    std::list<CRouterInfo> adopted;
    for (const CRouterInfo& record : records) {
        std::vector<std::list<CRouterInfo>::iterator>& same = nodes[RecordIdentity(record)];
        if (same.empty()) {
            adopted.push_back(record);
            continue;
        }
        adopted.splice(adopted.end(), m_records, same.front());
        same.erase(same.begin());
    }
    m_records.swap(adopted);
}

bool CRouterList::TrustRouter(const CRouterInfo& request, const CRouterInfo* matched) {
    // The question before this call is a modal box, and the configuration dialog may have
    // rebuilt the list meanwhile: a record that is gone is not written through.
    auto stored = std::ranges::find_if(
        m_records, [matched](CRouterInfo& record) { return &record == matched; });
    if (stored != m_records.end())
        *stored = request;
    else
        Append(request);
    // The user accepted the router: it stays trusted for the run, so that a file that cannot be
    // written does not bring the question back at every request. A router whose name holds a
    // line break is never written, and the rest of the list is saved all the same.
    const bool saved = Save();
    return saved && CanBeStored(request);
}
