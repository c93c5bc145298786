// The trusted router list: the routers the user has accepted, their matching against a
// requesting router and the question put to the user when a router is new or changed.
#pragma once

#include <list>
#include <string>

class ProfileFile;

struct CRouterInfo {
    std::string m_strTitle; // shown in the first column; every writer sets it to the name
    std::string m_strName;
    std::string m_strSerial;
    std::string m_strAddress;   // dotted decimal text
    std::string m_strPublicKey; // 128 lower-case hexadecimal digits for keys the client stored

    bool operator==(const CRouterInfo&) const = default;
};

class CRouterList {
public:
    // Load and Save work on section "Trust" of this profile.
    explicit CRouterList(ProfileFile& profile);

    void Append(const CRouterInfo& record);
    void RemoveAll();
    // Replaces the list by the records of section "Trust".
    void Load();
    // Writes every record, "Len" and the blanked titles of records that no longer exist, as
    // one change of the file. False when the file could not be written; the list stays as it is.
    bool Save();
    void RemoveFirst();

    // The stored record that agrees best with the request (or nullptr), its score 0..15 and
    // the text to put to the user (empty for a score of 15). Fields compare without regard to
    // ASCII case.
    CRouterInfo* MatchRouter(const CRouterInfo& request, int* score, std::string* prompt);

    // Stores a router the user accepted: replaces `matched` (a record of this list) or, when
    // it is nullptr or no longer in the list, appends the request; then saves the list. When
    // the save fails the list is put back as it was, so that it stays as the file has it, and
    // the result is false.
    bool TrustRouter(const CRouterInfo& request, CRouterInfo* matched);

    // The records in list order.
    const std::list<CRouterInfo>& Records() const { return m_records; }

private:
    ProfileFile& m_profile;
    std::list<CRouterInfo> m_records; // std::list: MatchRouter hands out stable references
};
