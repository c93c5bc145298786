/*
 * Checks LoginSettings against a real KELDO.INI in a temporary folder: the bytes a save leaves on
 * disk and the values a later load gives back. Writing goes through one ProfileFile and reading
 * back through a second one on the same path, so a value has to pass through the file itself.
 * Where a test needs input that the client would not write, it creates the folder and plants raw
 * text before it loads.
 */
#include "settings/login_settings.h"

#include "settings/profile_file.h"
#include "settings/temp_folder.h"

#include <gtest/gtest.h>

namespace {

using History = std::array<std::string, 5>;

class LoginSettingsTest : public ::testing::Test {
protected:
    // The file sits in a subfolder that the fixture does not create, so the first save has to make
    // the folder as well.
    std::filesystem::path IniPath() const { return m_folder.Path() / "kovlogin" / "KELDO.INI"; }

    // Settings as the next start of the client would see them.
    LoginSettings Reloaded() {
        // The profile is a fixture member and outlives the returned settings, so they can be used
        // after this function ends.
        LoginSettings settings(m_reloadProfile);
        settings.LoadSettings();
        return settings;
    }

    // Must stay the first member: both initializers below call IniPath(), which reads m_folder,
    // and members are initialized in order of declaration.
    TempFolder m_folder;
    ProfileFile m_profile{IniPath()};
    ProfileFile m_reloadProfile{IniPath()};
};

TEST_F(LoginSettingsTest, WithoutAFileEverythingHasItsDefaultAndTheFirstSaveCreatesIt) {
    LoginSettings settings(m_profile);
    settings.LoadSettings();
    // History{} is five empty strings, so a missing name reads as an empty slot.
    EXPECT_EQ(settings.m_strUserNames, History{});
    EXPECT_EQ(settings.m_strCentralSite, "");
    EXPECT_EQ(settings.m_nListenPort, 5656);
    EXPECT_FALSE(settings.m_bRejectNewClients);
    EXPECT_TRUE(settings.m_bNotifications);
    EXPECT_TRUE(settings.m_routerList.Records().empty());

    ASSERT_TRUE(settings.SaveSettings());
    // The save writes its four keys even at their defaults, but no user names and no [Trust]
    // section: those are stored by calls of their own.
    EXPECT_EQ(ReadBytes(IniPath()),
              "[KOV]\nCentralSite=\nPrxPort=5656\nRejectNewClients=OFF\nNotifications=ON\n");
}

TEST_F(LoginSettingsTest, SavedSettingsComeBackOnTheNextStart) {
    LoginSettings settings(m_profile);
    // All four values differ from their defaults, so a key that was not saved or not loaded would
    // show below.
    settings.m_strCentralSite = "192.168.7.1";
    settings.m_nListenPort = 7000;
    settings.m_bRejectNewClients = true;
    settings.m_bNotifications = false;
    ASSERT_TRUE(settings.SaveSettings());
    EXPECT_EQ(ReadBytes(IniPath()), "[KOV]\nCentralSite=192.168.7.1\nPrxPort=7000\n"
                                    "RejectNewClients=ON\nNotifications=OFF\n");

    LoginSettings loaded = Reloaded();
    EXPECT_EQ(loaded.m_strCentralSite, "192.168.7.1");
    EXPECT_EQ(loaded.m_nListenPort, 7000);
    EXPECT_TRUE(loaded.m_bRejectNewClients);
    EXPECT_FALSE(loaded.m_bNotifications);
}

// Only OFF, in upper or lower case and with blanks around it, switches notifications off; a
// missing key, an empty value or another word such as "no" leaves them on. RejectNewClients leans
// the other way and is on only for ON.
TEST_F(LoginSettingsTest, NotificationsGoOffOnlyForOff) {
    const std::pair<const char*, bool> cases[] = {
        {"", true},
        {"Notifications=\n", true},
        {"Notifications=OFF\n", false},
        {"notifications = off \n", false},
        {"Notifications=ON\n", true},
        {"Notifications=no\n", true},
    };
    for (const auto& [lines, on] : cases) {
        std::filesystem::create_directories(IniPath().parent_path());
        WriteBytes(IniPath(), std::string("[KOV]\n") + lines);
        EXPECT_EQ(Reloaded().m_bNotifications, on) << lines;
    }
}

// Loading does no range check: 70000 and -1 arrive as they stand, and "none" becomes 0. The
// default 5656 appears only in the rows that have no PrxPort line, so code that uses the port
// cannot rely on its being a valid one.
TEST_F(LoginSettingsTest, StoredValuesLoadUnvalidated) {
    struct Case {
        const char* lines; // of section KOV
        bool reject;
        int port;
    };
    const Case cases[] = {
        {"RejectNewClients=on\n", true, 5656},
        {"RejectNewClients=On\n", true, 5656},
        {"rejectnewclients = ON \n", true, 5656},
        {"RejectNewClients=OFF\n", false, 5656},
        {"RejectNewClients=yes\n", false, 5656},
        {"RejectNewClients=1\n", false, 5656},
        {"RejectNewClients=\n", false, 5656},
        {"PrxPort=none\n", false, 0},
        {"PrxPort=0\n", false, 0},
        {"PrxPort=70000\n", false, 70000},
        {"PrxPort=-1\n", false, -1},
    };
    for (const Case& c : cases) {
        std::filesystem::create_directories(IniPath().parent_path());
        WriteBytes(IniPath(), std::string("[KOV]\n") + c.lines);
        LoginSettings loaded = Reloaded();
        EXPECT_EQ(loaded.m_bRejectNewClients, c.reject) << c.lines;
        EXPECT_EQ(loaded.m_nListenPort, c.port) << c.lines;
    }
}

// The new name goes first and the names before the gap move down one slot. The gap is the last
// exact match, or slot 5 when nothing matches: "c" in a b c d e gives c a b d e, while "f" pushes
// out e. Taking the last match is what turns a x a into a a x. Matching is case-sensitive, so
// Alice and alice both stay.
TEST_F(LoginSettingsTest, RememberedNamesFollowTheMostRecentlyUsedRule) {
    struct Case {
        History before;
        std::string name;
        History after;
    };
    const Case cases[] = {
        {{"a", "b", "c", "d", "e"}, "c", {"c", "a", "b", "d", "e"}},
        {{"a", "b", "c", "d", "e"}, "f", {"f", "a", "b", "c", "d"}},
        {{"a", "b", "c", "", ""}, "a", {"a", "b", "c", "", ""}},
        {{"alice", "", "", "", ""}, "Alice", {"Alice", "alice", "", "", ""}},
        {{"a", "x", "a", "", ""}, "a", {"a", "a", "x", "", ""}},
        {{"a", "b", "", "", ""}, "", {"", "a", "b", "", ""}},
        {{"", "", "", "", ""}, "bob", {"bob", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        std::filesystem::create_directories(IniPath().parent_path());
        std::string file = "[KOV]\n";
        // Slot 0 is stored as User1, the most recent name.
        for (size_t i = 0; i < c.before.size(); ++i)
            file += "User" + std::to_string(i + 1) + "=" + c.before[i] + "\n";
        WriteBytes(IniPath(), file);
        LoginSettings settings(m_profile);
        settings.LoadSettings();
        ASSERT_TRUE(settings.RememberUserName(c.name));
        EXPECT_EQ(settings.m_strUserNames, c.after) << c.name;
        // The reload shows that RememberUserName stores the history by itself, with no call of
        // SaveSettings.
        EXPECT_EQ(Reloaded().m_strUserNames, c.after) << c.name;
        // All five keys are written, the empty ones too.
        EXPECT_EQ(m_profile.Read().Keys("KOV"),
                  (std::vector<std::string>{"User1", "User2", "User3", "User4", "User5"}));
    }
}

TEST_F(LoginSettingsTest, RememberingANameKeepsTheRestOfTheFile) {
    std::filesystem::create_directories(IniPath().parent_path());
    WriteBytes(IniPath(), "[KOV]\r\nPrxPort=6000\r\nUser1=old\r\n[Trust]\r\nLen=0\r\n");
    LoginSettings settings(m_profile);
    settings.LoadSettings();
    ASSERT_TRUE(settings.RememberUserName("new"));
    // User1 is replaced where it stands, and the four new keys follow the section's last key,
    // ahead of [Trust]. They take the CRLF endings of the file, and PrxPort keeps its stored
    // value.
    EXPECT_EQ(ReadBytes(IniPath()), "[KOV]\r\nPrxPort=6000\r\nUser1=new\r\nUser2=old\r\n"
                                    "User3=\r\nUser4=\r\nUser5=\r\n[Trust]\r\nLen=0\r\n");
}

} // namespace
