// The trusted router list: the routers the user has accepted, their matching against a
// requesting router and the question put to the user when a router is new or changed.
#pragma once

#include <list>
#include <string>
#include <vector>

class ProfileDocument;
class ProfileFile;

struct CRouterInfo {
    std::string m_strTitle; // shown in the first column; every writer sets it to the name
    std::string m_strName;
    std::string m_strSerial;
    std::string m_strAddress;   // dotted decimal text
    std::string m_strPublicKey; // 128 lower-case hexadecimal digits for keys the client stored

    bool operator==(const CRouterInfo&) const = default;
};

// The records of section "Trust" of a profile as read, "Len" bounding them.
std::vector<CRouterInfo> ReadRouterRecords(const ProfileDocument& file);

// How well a stored record agrees with a requesting router: 8 for the serial number, 4 for the
// address, 2 for the key and 1 for the name, each only when the stored field is not empty; 15 is
// the same router.
int RouterScore(const CRouterInfo& stored, const CRouterInfo& request);
constexpr int ROUTER_TRUSTED_SCORE = 15;

// The question put to the user about a request whose best stored record is `best` (nullptr: an
// unknown router) with that score; empty for a score of 15.
std::string TrustPrompt(const CRouterInfo& request, const CRouterInfo* best, int score);

// The stored record that agrees best with a requesting router.
struct RouterMatch {
    const CRouterInfo* record = nullptr; // nullptr: no stored record agrees in any field
    int score = 0;                       // RouterScore of the record, 0 to 15
    std::string prompt;                  // the question for the user; empty for a score of 15
};

// The record of `records` that agrees best with the request; on equal scores the earlier one.
template <typename Records>
RouterMatch BestRouterMatch(const Records& records, const CRouterInfo& request) {
    RouterMatch best;
    for (const CRouterInfo& record : records) {
        const int score = RouterScore(record, request);
        if (score > best.score) {
            best.record = &record;
            best.score = score;
        }
    }
    best.prompt = TrustPrompt(request, best.record, best.score);
    return best;
}

class CRouterList {
public:
    // Load and Save work on section "Trust" of this profile.
    explicit CRouterList(ProfileFile& profile);

    void Append(const CRouterInfo& record);
    void RemoveAll();
    // Replaces the list by the records of section "Trust".
    void Load();
    // The same from the file as already read.
    void Load(const ProfileDocument& file);
    // Writes every record, "Len" and the blanked titles of records that no longer exist, as one
    // change of the file. Under the profile's lock the stored list is read again; when another
    // client saved meanwhile, what this list changed since it last met the file (records added,
    // replaced or removed) is made in that list instead, and the result becomes this list too.
    // A file without a "Trust" section takes this list whole.
    // A record that no profile line can hold (a line break in a field) stays in the list for the
    // run and is not written. False when the file could not be written: the list keeps its
    // changes, and the next save stores them.
    bool Save();
    void RemoveFirst();

    // The stored record that agrees best with the request. Fields compare without regard to
    // ASCII case.
    RouterMatch MatchRouter(const CRouterInfo& request) const {
        return BestRouterMatch(m_records, request);
    }

    // Stores a router the user accepted: replaces `matched` (a record of this list) or, when
    // it is nullptr or no longer in the list, appends the request; then saves the list. The
    // router stays trusted for the run whatever the save does; false when it could not be
    // stored in the file.
    bool TrustRouter(const CRouterInfo& request, const CRouterInfo* matched);

    // The records in list order.
    const std::list<CRouterInfo>& Records() const { return m_records; }

private:
    // Takes the records, in their order, as this list.
    void Adopt(const std::vector<CRouterInfo>& records);

    ProfileFile& m_profile;
    std::list<CRouterInfo> m_records;  // std::list: MatchRouter hands out stable references
    std::vector<CRouterInfo> m_stored; // the records as the file held them when last met
};
