#include "settings/router_list.h"

#include "platform/string_table.h"
#include "platform/visible_text.h"
#include "settings/ascii_case.h"
#include "settings/profile_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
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
constexpr int kAllAgree = 15;

std::string RecordKey(std::string_view base, int number) {
    return std::string(base) + std::to_string(number);
}

void ReplaceFirst(std::string& text, char from, char to) {
    size_t at = text.find(from);
    if (at != std::string::npos)
        text[at] = to;
}

// The record number of a key such as "Serial12", or 0. The number must be written as "%d"
// writes it, since that is the only spelling a lookup finds.
int RecordNumberOf(std::string_view key) {
    for (std::string_view base : kRecordKeys) {
        if (key.size() <= base.size() || !EqualsIgnoringCase(key.substr(0, base.size()), base))
            continue;
        std::string_view digits = key.substr(base.size());
        int number = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (error == std::errc() && end == digits.data() + digits.size() && number > 0 &&
            std::to_string(number) == digits)
            return number;
    }
    return 0;
}

// Records above the highest number that has any key are empty in every field. Counting "Len"
// only up to there keeps a damaged "Len" (say two thousand million) from making the client
// build and save that many empty records. A damaged key number (Title2000000000) would do the
// same, so the count also stays within the number of keys the section holds: no writer stores
// a list of more records than that.
int StoredRecordCount(const ProfileDocument& file) {
    const std::vector<std::string> keys = file.Keys(kSection);
    int highest = 0;
    for (const std::string& key : keys)
        highest = std::max(highest, RecordNumberOf(key));
    const int keyCount = static_cast<int>(std::min<size_t>(keys.size(), INT_MAX));
    return std::min({file.GetInt(kSection, "Len", 0), highest, keyCount});
}

bool FieldAgrees(const std::string& stored, const std::string& requested) {
    return !stored.empty() && EqualsIgnoringCase(stored, requested);
}

int Score(const CRouterInfo& stored, const CRouterInfo& request) {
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

// The router's texts and the stored ones are shown in their visible form: a name must not be
// able to erase the question it is asked about.
std::string UnknownRouterPrompt(const CRouterInfo& request) {
    return LoadString(166) + std::string("Name\t\t: ") + VisibleText(request.m_strName) +
           "\nAddress\t\t: " + VisibleText(request.m_strAddress) +
           "\nSerial number\t: " + VisibleText(request.m_strSerial) + "\n" + LoadString(165);
}

std::string ChangedRouterPrompt(const CRouterInfo& request, const CRouterInfo& stored, int score) {
    std::string prompt = FormatString(160, VisibleText(request.m_strName));
    if (!(score & kNameAgrees))
        prompt += FormatString(161, VisibleText(stored.m_strName), VisibleText(request.m_strName));
    if (!(score & kSerialAgrees))
        prompt +=
            FormatString(162, VisibleText(stored.m_strSerial), VisibleText(request.m_strSerial));
    if (!(score & kAddressAgrees))
        prompt +=
            FormatString(163, VisibleText(stored.m_strAddress), VisibleText(request.m_strAddress));
    if (!(score & kKeyAgrees))
        prompt += LoadString(164);
    return prompt + LoadString(165);
}

} // namespace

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
    ProfileDocument file = m_profile.Read();
    int count = StoredRecordCount(file);
    RemoveAll();
    for (int i = 1; i <= count; ++i) {
        CRouterInfo record;
        record.m_strTitle = file.GetString(kSection, RecordKey("Title", i), "");
        record.m_strName = file.GetString(kSection, RecordKey("Name", i), "");
        record.m_strAddress = file.GetString(kSection, RecordKey("Address", i), "");
        record.m_strSerial = file.GetString(kSection, RecordKey("Serial", i), "");
        record.m_strPublicKey = file.GetString(kSection, RecordKey("PublicKey", i), "");
        // The file holds the title's first TAB as a comma.
        ReplaceFirst(record.m_strTitle, ',', '\t');
        Append(record);
    }
}

bool CRouterList::Save() {
    return m_profile.Update([this](ProfileDocument& file) {
        int count = 0;
        for (const CRouterInfo& record : m_records) {
            ++count;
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
        int oldCount = StoredRecordCount(file);
        if (!file.SetInt(kSection, "Len", count))
            return false;
        // Only the titles of the dropped records are blanked; their other keys stay, unread,
        // since "Len" bounds the load.
        for (int i = count + 1; i <= oldCount; ++i) {
            if (!file.SetString(kSection, RecordKey("Title", i), ""))
                return false;
        }
        return true;
    });
}

CRouterInfo* CRouterList::MatchRouter(const CRouterInfo& request, int* score, std::string* prompt) {
    CRouterInfo* best = nullptr;
    int bestScore = 0;
    for (CRouterInfo& record : m_records) {
        int recordScore = Score(record, request);
        // On equal scores the earlier record stays.
        if (recordScore > bestScore) {
            best = &record;
            bestScore = recordScore;
        }
    }
    if (score != nullptr)
        *score = bestScore;
    if (prompt != nullptr) {
        if (bestScore == kAllAgree)
            prompt->clear();
        else if (best == nullptr)
            *prompt = UnknownRouterPrompt(request);
        else
            *prompt = ChangedRouterPrompt(request, *best, bestScore);
    }
    return best;
}

bool CRouterList::TrustRouter(const CRouterInfo& request, CRouterInfo* matched) {
    // The question before this call is a modal box, and the configuration dialog may have
    // rebuilt the list meanwhile: a record that is gone is not written through.
    auto stored = std::ranges::find_if(
        m_records, [matched](CRouterInfo& record) { return &record == matched; });
    // A router's name may hold a line break, which no profile line can: such a record, kept
    // after its save failed, would make every later save of the list fail as well.
    if (stored != m_records.end()) {
        const CRouterInfo previous = *stored;
        *stored = request;
        if (Save())
            return true;
        *stored = previous;
        return false;
    }
    Append(request);
    if (Save())
        return true;
    m_records.pop_back();
    return false;
}
