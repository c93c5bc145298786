/*
 * Checks how a CRouterList scores a router's request against stored records, words the question to
 * the user, and keeps the records in the [Trust] section of a profile. The fixture gives each test
 * its own temporary folder, with a profile and a list on top of it. Tests fill the list or write
 * the file by hand, act through MatchRouter, TrustRouter, Load or Save, then compare the records
 * in memory with those a second list reads back from disk. A match points into the list it came
 * from, so it is used before that list changes.
 */
#include "settings/router_list.h"

#include "settings/profile_file.h"
#include "settings/temp_folder.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

// GoogleTest finds this by argument-dependent lookup when a comparison of records fails, so it
// stands beside CRouterInfo at global scope and not in the unnamed namespace below. The fields are
// printed in the order in which the tests' brace lists fill them.
void PrintTo(const CRouterInfo& r, std::ostream* out) {
    *out << "{" << r.m_strTitle << " | " << r.m_strName << " | " << r.m_strSerial << " | "
         << r.m_strAddress << " | " << r.m_strPublicKey << "}";
}

namespace {

// A key of 128 hex digits. kKeyUpper is the same key in capitals, for the comparison that must
// ignore case, and kOtherKey is one that must not agree.
const std::string kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"
                         "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const std::string kKeyUpper = "00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF"
                              "00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF";
const std::string kOtherKey = std::string(128, 'f');

// Title and name get the same text, so a test that needs them to differ has to fill a CRouterInfo
// by hand. The order of the arguments is not that of the prompts, which ask with the address
// before the serial number.
CRouterInfo Router(std::string name, std::string serial, std::string address, std::string key) {
    return {name, name, std::move(serial), std::move(address), std::move(key)};
}

// Takes the name as the prompt shows it: for a name with control characters the caller passes the
// escaped form, such as Gate\x0d with a visible backslash.
std::string ChangedHead(const std::string& name) {
    return "The router \"" + name +
           "\" requests your authentication information. \nThis routers identification "
           "information has changed since your \nlast login:\n\n";
}

// The leading line break makes the blank line between the last change and the question. The prompt
// for an unknown router has a different layout and is spelled out in its cases.
const std::string kQuestion = "\nDo you want to (re)authenticate and trust this router?";

class RouterListTest : public ::testing::Test {
protected:
    std::filesystem::path IniPath() const { return m_folder.Path() / "KELDO.INI"; }

    // Adds to what the list already holds. Tests that go through several cases with one fixture
    // must call RemoveAll first, or records of the previous case would take part in the match.
    void Store(const std::vector<CRouterInfo>& records) {
        for (const CRouterInfo& record : records)
            m_list.Append(record);
    }

    // Copies the records into a vector so that they can be compared with a literal list. Tests
    // that care which record was hit compare addresses in Records() of the list itself instead.
    std::vector<CRouterInfo> Records(const CRouterList& list) const {
        return {list.Records().begin(), list.Records().end()};
    }

    // The list as the next start of the client would load it.
    std::vector<CRouterInfo> Reloaded() {
        // A second ProfileFile on the same path, so the result comes from what is on disk and not
        // from anything m_profile or m_list holds.
        ProfileFile profile(IniPath());
        CRouterList list(profile);
        list.Load();
        return Records(list);
    }

    // The order of these members matters: IniPath() needs the folder, and the list is built on the
    // profile. They are destroyed in reverse, so the folder goes last.
    TempFolder m_folder;
    ProfileFile m_profile{IniPath()};
    CRouterList m_list{m_profile};
};

// The expected scores are sums of weights: serial number 8, address 4, key 2, name 1, so 15 means
// full agreement. With a new address and key, 8 + 1 = 9 is left. The serial number alone beats
// address and key together, 8 against 4 + 2 = 6, which is why record B wins over A in the fourth
// case.
TEST_F(RouterListTest, MatchingFindsTheRecordThatAgreesBest) {
    struct Case {
        const char* what;
        std::vector<CRouterInfo> stored;
        CRouterInfo request;
        int score;
        int matched; // index into stored, or -1
    };
    // Empty fields count for nothing even when both sides are empty: a blank serial number on both
    // sides leaves 4 + 2 + 1 = 7, and a wholly blank record scores 0 and is no match.
    const Case cases[] = {
        {"empty list", {}, Router("Gate", "S1", "10.0.0.1", kKey), 0, -1},
        {"all agree, case aside",
         {Router("Gate", "S1", "10.0.0.1", kKey)},
         Router("GATE", "s1", "10.0.0.1", kKeyUpper),
         15,
         0},
        {"new address and key",
         {Router("Gate", "S1", "10.0.0.1", kKey)},
         Router("Gate", "S1", "10.0.0.2", kOtherKey),
         9,
         0},
        {"the serial number outweighs address and key",
         {Router("A", "S1", "10.0.0.1", kKey), Router("B", "S2", "10.0.0.9", kOtherKey)},
         Router("C", "S2", "10.0.0.1", kKey),
         8,
         1},
        {"equal scores keep the earlier record",
         {Router("A", "S1", "10.0.0.1", kKey), Router("A", "S2", "10.0.0.1", kOtherKey)},
         Router("X", "S3", "10.0.0.1", ""),
         4,
         0},
        {"an empty stored serial number never agrees",
         {Router("Gate", "", "10.0.0.1", kKey)},
         Router("Gate", "", "10.0.0.1", kKey),
         7,
         0},
        {"no field agrees",
         {Router("A", "S1", "10.0.0.1", kKey)},
         Router("B", "S2", "10.0.0.2", kOtherKey),
         0,
         -1},
        {"an empty record agrees with nothing",
         {Router("", "", "", "")},
         Router("", "", "", ""),
         0,
         -1},
    };
    for (const Case& c : cases) {
        m_list.RemoveAll();
        Store(c.stored);
        const RouterMatch match = m_list.MatchRouter(c.request);
        EXPECT_EQ(match.score, c.score) << c.what;
        if (c.matched < 0) {
            EXPECT_EQ(match.record, nullptr) << c.what;
        } else {
            // Compares addresses, not contents: the match must point at the element in the list,
            // because TrustRouter later overwrites the record through that pointer.
            const CRouterInfo* expected = &*std::next(m_list.Records().begin(), c.matched);
            EXPECT_EQ(match.record, expected) << c.what;
        }
        // An empty prompt means that nothing has to be asked, and only full agreement allows that.
        // A score of 0 still has a prompt, the one for an unknown router.
        EXPECT_EQ(match.prompt.empty(), c.score == 15) << c.what;
    }
}

// The changes come in a fixed order: name, serial number, address, key. A changed key is reported
// without showing either key. The head carries the requesting name, not the stored one. Blank
// serial numbers never agree, so they are listed as changed from "" to "". The name with %s must
// come out as it went in, which fails if the text is ever used as a format string.
TEST_F(RouterListTest, PromptsNameEveryFieldThatDidNotAgree) {
    struct Case {
        const char* what;
        std::vector<CRouterInfo> stored;
        CRouterInfo request;
        std::string prompt;
    };
    const Case cases[] = {
        {"unknown router",
         {},
         Router("Gate", "S1", "10.0.0.1", kKey),
         "An unknown router is requesting your authentication information.\n\n"
         "Name\t\t: Gate\nAddress\t\t: 10.0.0.1\nSerial number\t: S1\n\n"
         "Do you want to (re)authenticate and trust this router?"},
        {"address and key changed",
         {Router("Gate", "S1", "10.0.0.1", kKey)},
         Router("Gate", "S1", "10.0.0.2", kOtherKey),
         ChangedHead("Gate") + "The IP address changed from \"10.0.0.1\" to \"10.0.0.2\".\n" +
             "The public encryption key changed.\n" + kQuestion},
        {"taken for the router with the same serial number",
         {Router("A", "S1", "10.0.0.1", kKey), Router("B", "S2", "10.0.0.9", kOtherKey)},
         Router("C", "S2", "10.0.0.1", kKey),
         ChangedHead("C") + "The router name changed from \"B\" to \"C\".\n" +
             "The IP address changed from \"10.0.0.9\" to \"10.0.0.1\".\n" +
             "The public encryption key changed.\n" + kQuestion},
        {"empty serial numbers",
         {Router("Gate", "", "10.0.0.1", kKey)},
         Router("Gate", "", "10.0.0.1", kKey),
         ChangedHead("Gate") + "The serial number changed from \"\" to \"\".\n" + kQuestion},
        {"only the key agrees",
         {Router("Old", "S1", "10.0.0.1", kKey)},
         Router("New %s", "S2", "10.0.0.2", kKey),
         ChangedHead("New %s") + "The router name changed from \"Old\" to \"New %s\".\n" +
             "The serial number changed from \"S1\" to \"S2\".\n" +
             "The IP address changed from \"10.0.0.1\" to \"10.0.0.2\".\n" + kQuestion},
        // What a router sends and what a profile holds is shown, never carried out.
        {"unknown router with escape sequences and line breaks",
         {},
         Router("\033[3A\033[J", "S\n1", "10.0.0.1", kKey),
         "An unknown router is requesting your authentication information.\n\n"
         "Name\t\t: \\x1b[3A\\x1b[J\nAddress\t\t: 10.0.0.1\nSerial number\t: S\\x0a1\n\n"
         "Do you want to (re)authenticate and trust this router?"},
        {"changed router, stored name with an escape sequence",
         {Router("Old\033[2K", "S1", "10.0.0.1", kKey)},
         Router("Gate\r", "S1", "10.0.0.1", kKey),
         ChangedHead("Gate\\x0d") +
             "The router name changed from \"Old\\x1b[2K\" to \"Gate\\x0d\".\n" + kQuestion},
    };
    for (const Case& c : cases) {
        m_list.RemoveAll();
        Store(c.stored);
        EXPECT_EQ(m_list.MatchRouter(c.request).prompt, c.prompt) << c.what;
    }
}

TEST_F(RouterListTest, TrustingOverwritesTheMatchedRecordAndSavesAtOnce) {
    // The request below scores 4 + 2 = 6 with the first record, by address and key, and 4 with the
    // second, by address alone. The first is the one to be overwritten.
    Store({Router("A", "S1", "10.0.0.1", kKey), Router("A", "S2", "10.0.0.1", kOtherKey)});
    CRouterInfo request = Router("X", "S3", "10.0.0.1", kKey);
    ASSERT_TRUE(m_list.TrustRouter(request, m_list.MatchRouter(request).record));

    // The request takes the place of the old record, with all its fields and at the same position;
    // the second record is untouched.
    std::vector<CRouterInfo> expected = {request, Router("A", "S2", "10.0.0.1", kOtherKey)};
    EXPECT_EQ(Records(m_list), expected);
    EXPECT_EQ(Reloaded(), expected);

    // Now the same request is known in full and goes on without a question.
    const RouterMatch known = m_list.MatchRouter(request);
    EXPECT_EQ(known.record, &m_list.Records().front());
    EXPECT_EQ(known.score, 15);
}

TEST_F(RouterListTest, TrustingANewRouterAppendsIt) {
    Store({Router("A", "S1", "10.0.0.1", kKey)});
    CRouterInfo fresh = Router("B", "S2", "10.0.0.2", kOtherKey);
    // A null match stands for an unknown router and makes TrustRouter append.
    ASSERT_TRUE(m_list.TrustRouter(fresh, nullptr));
    // A record that is not (or no longer) in the list is not written through either.
    CRouterInfo outsider = Router("A", "S1", "10.0.0.1", kKey);
    CRouterInfo third = Router("C", "S3", "10.0.0.3", kKey);
    // The outsider equals the stored record in every field but is a different object. Membership
    // goes by address, so the new router is appended and the stored one stays.
    ASSERT_TRUE(m_list.TrustRouter(third, &outsider));

    std::vector<CRouterInfo> expected = {Router("A", "S1", "10.0.0.1", kKey), fresh, third};
    EXPECT_EQ(Records(m_list), expected);
    EXPECT_EQ(Reloaded(), expected);
}

TEST_F(RouterListTest, ARouterNameWithLineBreaksStaysTrustedButIsNeverWritten) {
    const CRouterInfo first = Router("A", "S1", "10.0.0.1", kKey);
    Store({first});
    ASSERT_TRUE(m_list.Save());

    CRouterInfo hostile = Router("evil\n[KOV]\nPrxPort=1", "S9", "10.0.0.9", kKey);
    // False tells that the record did not reach the file; it is still added to the list in memory.
    EXPECT_FALSE(m_list.TrustRouter(hostile, nullptr));
    // Written as it is, the name would end its own line and open a [KOV] section with a port in
    // it. The default "none" coming back shows that no such key was made.
    EXPECT_EQ(m_profile.GetString("KOV", "PrxPort", "none"), "none");
    EXPECT_EQ(Reloaded(), std::vector<CRouterInfo>{first});
    EXPECT_EQ(m_list.MatchRouter(hostile).score, 15) << "asked again at the next request";

    // Found by fuzz_router_list: such a record made every later save of the list fail. The
    // rest of the list is saved without it, an overwritten record included.
    const CRouterInfo* matched = m_list.MatchRouter(first).record;
    // The carriage return makes this record unwritable too. It replaces the first record in
    // memory, so the next save no longer has that one to write.
    EXPECT_FALSE(m_list.TrustRouter(Router("A\r", "S1", "10.0.0.1", kKey), matched));
    CRouterInfo fresh = Router("B", "S2", "10.0.0.2", kOtherKey);
    ASSERT_TRUE(m_list.TrustRouter(fresh, nullptr));
    // Both unwritable records are left out and the fresh one is stored without a gap. In memory
    // all three remain: the overwritten one, the hostile one and the fresh one.
    EXPECT_EQ(Reloaded(), std::vector<CRouterInfo>{fresh});
    EXPECT_EQ(m_list.Records().size(), 3u);
}

// The user accepted the router: a save that fails must not make the client ask again at every
// request. The record stays for the run and goes into the file with the next save that works.
TEST_F(RouterListTest, ARouterTrustedWhenTheSaveFailsStaysTrustedAndIsSavedLater) {
    // A plain file takes the name of the folder, so the profile below it can be neither created
    // nor opened until that file is removed.
    const std::filesystem::path blocked = m_folder.Path() / "blocked" / "KELDO.INI";
    WriteBytes(m_folder.Path() / "blocked", "a file where the profile's folder should be");
    ProfileFile profile(blocked);
    CRouterList list(profile);
    CRouterInfo first = Router("A", "S1", "10.0.0.1", kKey);
    EXPECT_FALSE(list.TrustRouter(first, nullptr));

    const RouterMatch known = list.MatchRouter(first);
    EXPECT_EQ(known.record, &list.Records().front());
    EXPECT_EQ(known.score, 15);

    std::filesystem::remove(m_folder.Path() / "blocked");
    CRouterInfo second = Router("B", "S2", "10.0.0.2", kOtherKey);
    // Each save writes the whole list, so trusting the second router also stores the first.
    ASSERT_TRUE(list.TrustRouter(second, nullptr));
    // Reads through the local profile, because Reloaded() looks at IniPath(), which is another
    // file.
    CRouterList reloaded(profile);
    reloaded.Load();
    EXPECT_EQ(Records(reloaded), (std::vector<CRouterInfo>{first, second}));
}

TEST_F(RouterListTest, LoadsAWindowsWrittenTrustSectionWithTabsInTitles) {
    // Section and key names appear in mixed case, with spaces around the equals sign, and one key
    // is in quotes; all of it must load.
    WriteBytes(IniPath(), "[KOV]\r\nPrxPort=5656\r\n"
                          "[trust]\r\n"
                          "len = 2\r\n"
                          "title1 = Head office,Berlin\r\n"
                          "NAME1=hq\r\nADDRESS1=10.0.0.1\r\nserial1=1234\r\n"
                          "PublicKey1=\"" +
                              kKeyUpper +
                              "\"\r\n"
                              "Title2=a,b,c\r\nName2=b\r\nAddress2=10.0.0.2\r\nSerial2=5678\r\n"
                              "PublicKey2=" +
                              kKey + "\r\n");
    m_list.Load();
    // In the file a comma stands for the tab in a title. Only the first one is turned back, so
    // a,b,c loads as a, tab, b,c and is saved as a,b,c again.
    std::vector<CRouterInfo> expected = {
        {"Head office\tBerlin", "hq", "1234", "10.0.0.1", kKeyUpper},
        {"a\tb,c", "b", "5678", "10.0.0.2", kKey},
    };
    EXPECT_EQ(Records(m_list), expected);

    ASSERT_TRUE(m_list.Save());
    EXPECT_EQ(m_profile.GetString("Trust", "Title1", ""), "Head office,Berlin");
    EXPECT_EQ(m_profile.GetString("Trust", "Title2", ""), "a,b,c");
    EXPECT_EQ(Reloaded(), expected);
    // Lines that already hold what the save writes stay as the other editor left them.
    EXPECT_NE(ReadBytes(IniPath()).find("\r\n[trust]\r\nlen=2\r\ntitle1 = Head office,Berlin\r\n"),
              std::string::npos);
}

// After three removals R4 and R5 move up to numbers 1 and 2. The titles of 3 to 5 are blanked,
// while their names and serial numbers stay behind as leftovers.
TEST_F(RouterListTest, SavingFewerRecordsBlanksOnlyTheTitlesOfTheRest) {
    for (int i = 1; i <= 5; ++i) {
        std::string n = std::to_string(i);
        Store({Router("R" + n, "S" + n, "10.0.0." + n, kKey)});
    }
    ASSERT_TRUE(m_list.Save());
    m_list.RemoveFirst();
    m_list.RemoveFirst();
    m_list.RemoveFirst();
    ASSERT_TRUE(m_list.Save());

    ProfileDocument file = m_profile.Read();
    EXPECT_EQ(file.GetInt("Trust", "Len", 0), 2);
    EXPECT_EQ(file.GetString("Trust", "Title1", ""), "R4");
    EXPECT_EQ(file.GetString("Trust", "Title2", ""), "R5");
    for (int i = 3; i <= 5; ++i) {
        std::string n = std::to_string(i);
        // Read with Find, because GetString with an empty default would give the same answer for a
        // title that is missing altogether.
        EXPECT_EQ(file.Find("Trust", "Title" + n), "") << i;
        EXPECT_EQ(file.GetString("Trust", "Name" + n, ""), "R" + n) << i;
        EXPECT_EQ(file.GetString("Trust", "Serial" + n, ""), "S" + n) << i;
    }
    // The leftovers are not loaded again, since Len is 2.
    EXPECT_EQ(Reloaded(), Records(m_list));
}

// The number of records loaded is the smaller of Len and the highest number that has a record key.
// A missing, zero, negative or non-numeric Len loads none, and Len=9 with two stored records loads
// two.
TEST_F(RouterListTest, LenBoundsTheLoad) {
    const std::string two = "Title1=a\nName1=a\nAddress1=1.1.1.1\nSerial1=1\nPublicKey1=k\n"
                            "Title2=b\nName2=b\nAddress2=2.2.2.2\nSerial2=2\nPublicKey2=k\n";
    struct Case {
        std::string file;
        size_t records;
    };
    const Case cases[] = {
        {"", 0},
        {"[Trust]\n" + two, 0},
        {"[Trust]\nLen=0\n" + two, 0},
        {"[Trust]\nLen=-2\n" + two, 0},
        {"[Trust]\nLen=two\n" + two, 0},
        {"[Trust]\nLen=1\n" + two, 1},
        // a gap in the numbers loads as an empty record
        {"[Trust]\nLen=3\nName1=a\nName3=c\n", 3},
        {"[Trust]\nLen=3\nPublicKey3=k\n", 3},
        // beyond the last stored record there is nothing to load
        {"[Trust]\nLen=9\n" + two, 2},
        {"[Trust]\nLen=2000000000\n" + two, 2},
    };
    for (const Case& c : cases) {
        WriteBytes(IniPath(), c.file);
        // This record must be gone after the load, which shows that Load replaces the list even
        // when the file yields no records.
        Store({Router("stale", "", "", "")});
        m_list.Load();
        EXPECT_EQ(m_list.Records().size(), c.records) << c.file;
    }
    WriteBytes(IniPath(), "[Trust]\nLen=3\nName1=a\nName3=c\n");
    m_list.Load();
    EXPECT_EQ(Records(m_list),
              (std::vector<CRouterInfo>{{"", "a", "", "", ""}, {}, {"", "c", "", "", ""}}));
    // The record that holds the only key is the one that counts.
    WriteBytes(IniPath(), "[Trust]\nLen=3\nPublicKey3=" + kKey + "\n");
    // Numbers 1 and 2 have no keys but still load as blank records, so that the third keeps its
    // position.
    m_list.Load();
    EXPECT_EQ(Records(m_list), (std::vector<CRouterInfo>{{}, {}, {"", "", "", "", kKey}}));
}

// Found by fuzz_router_list: one key with a huge number made the load build that many records
// and the next save blank that many titles, so that the client hung at start.
TEST_F(RouterListTest, ADamagedRecordNumberLoadsNoMoreRecordsThanTheSectionHasKeys) {
    WriteBytes(IniPath(), "[Trust]\nLen=2000000000\nTitle1=a\nName1=a\nTitle2000000000=x\n");
    m_list.Load();
    // The section has four keys: Len, Title1, Name1 and the title with the huge number. That count
    // caps the load, whatever Len and the key numbers claim.
    ASSERT_LE(m_list.Records().size(), 4u);
    EXPECT_EQ(m_list.Records().front().m_strName, "a");

    // The save must also finish promptly and leave a file that loads to the same records.
    ASSERT_TRUE(m_list.Save());
    EXPECT_EQ(Reloaded(), Records(m_list));
}

TEST_F(RouterListTest, RemoveFirstTakesTheOldestRecord) {
    // On an empty list this does nothing.
    m_list.RemoveFirst();
    EXPECT_TRUE(m_list.Records().empty());
    Store({Router("A", "1", "", ""), Router("B", "2", "", "")});
    m_list.RemoveFirst();
    EXPECT_EQ(Records(m_list), std::vector<CRouterInfo>{Router("B", "2", "", "")});
}

} // namespace
