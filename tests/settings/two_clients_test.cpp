// Two clients on one profile, the desktop and a terminal or two terminals: each writes only what
// it changed, into the file as the other left it, so that neither loses the other's routers,
// settings or user names.
#include "settings/login_settings.h"
#include "settings/profile_file.h"
#include "settings/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

CRouterInfo Router(const std::string& name, const std::string& serial) {
    return {name, name, serial, "10.0.0." + serial, std::string(128, 'a')};
}

std::vector<CRouterInfo> Records(const CRouterList& list) {
    return {list.Records().begin(), list.Records().end()};
}

class TwoClientsTest : public ::testing::Test {
protected:
    TwoClientsTest() {
        WriteBytes(IniPath(), "[KOV]\nCentralSite=10.0.0.1\nPrxPort=5656\n[Trust]\nLen=1\n"
                              "Title1=old\nName1=old\nAddress1=10.0.0.0\nSerial1=0\nPublicKey1=" +
                                  std::string(128, 'a') + "\n");
        a.LoadSettings();
        b.LoadSettings();
    }

    std::filesystem::path IniPath() const { return m_folder.Path() / "KELDO.INI"; }

    LoginSettings Reloaded() {
        LoginSettings settings(m_reloadProfile);
        settings.LoadSettings();
        return settings;
    }

    TempFolder m_folder;
    ProfileFile m_profileA{IniPath()};
    ProfileFile m_profileB{IniPath()};
    ProfileFile m_reloadProfile{IniPath()};
    LoginSettings a{m_profileA};
    LoginSettings b{m_profileB};
};

TEST_F(TwoClientsTest, EachKeepsTheRoutersTheOtherTrusted) {
    const CRouterInfo old = Router("old", "0");
    ASSERT_TRUE(a.m_routerList.TrustRouter(Router("X", "1"), nullptr));
    ASSERT_TRUE(b.m_routerList.TrustRouter(Router("Y", "2"), nullptr));
    EXPECT_EQ(Records(Reloaded().m_routerList),
              (std::vector<CRouterInfo>{old, Router("X", "1"), Router("Y", "2")}));
    // A save brings in what the other stored.
    EXPECT_EQ(Records(b.m_routerList), Records(Reloaded().m_routerList));

    // A replaces the old router; B, which still holds the old one, drops Y and adds Z in its
    // configuration.
    const CRouterInfo* matched = a.m_routerList.MatchRouter(Router("old", "0")).record;
    ASSERT_TRUE(a.m_routerList.TrustRouter(Router("new", "0"), matched));
    b.m_routerList.RemoveAll();
    b.m_routerList.Append(old);
    b.m_routerList.Append(Router("X", "1"));
    b.m_routerList.Append(Router("Z", "3"));
    ASSERT_TRUE(b.m_routerList.Save());

    const std::vector<CRouterInfo> expected = {Router("new", "0"), Router("X", "1"),
                                               Router("Z", "3")};
    EXPECT_EQ(Records(Reloaded().m_routerList), expected);
    EXPECT_EQ(Records(b.m_routerList), expected);
}

TEST_F(TwoClientsTest, EachWritesOnlyTheSettingsItChanged) {
    a.m_strCentralSite = "10.0.0.9";
    ASSERT_TRUE(a.SaveSettings());
    b.m_nListenPort = 6000;
    ASSERT_TRUE(b.SaveSettings());
    a.m_bRejectNewClients = true;
    ASSERT_TRUE(a.SaveSettings());

    LoginSettings file = Reloaded();
    EXPECT_EQ(file.m_strCentralSite, "10.0.0.9");
    EXPECT_EQ(file.m_nListenPort, 6000);
    EXPECT_TRUE(file.m_bRejectNewClients);

    ASSERT_TRUE(a.RememberUserName("alice"));
    ASSERT_TRUE(b.RememberUserName("bob"));
    ASSERT_TRUE(a.RememberUserName("carol"));
    const std::array<std::string, 5> history = {"carol", "bob", "alice", "", ""};
    EXPECT_EQ(Reloaded().m_strUserNames, history);
    EXPECT_EQ(a.m_strUserNames, history);
}

// Writers at the same moment: each save takes the lock, reads the file again and adds its own
// router, so that every router of every writer is there at the end.
TEST(ProfileWritersAtOnce, LoseNoRouter) {
    TempFolder folder;
    const std::filesystem::path path = folder.Path() / "KELDO.INI";
    constexpr int kWriters = 3;
    constexpr int kRoutersEach = 25;
    std::vector<pid_t> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ProfileFile profile(path);
            LoginSettings settings(profile);
            settings.LoadSettings();
            for (int i = 0; i < kRoutersEach; ++i) {
                const std::string serial = std::to_string(writer * 100 + i);
                if (!settings.m_routerList.TrustRouter(Router("R" + serial, serial), nullptr))
                    ::_exit(1);
            }
            ::_exit(0);
        }
        writers.push_back(child);
    }
    for (pid_t writer : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
    }
    ProfileFile profile(path);
    LoginSettings settings(profile);
    settings.LoadSettings();
    std::vector<std::string> missing;
    for (int writer = 0; writer < kWriters; ++writer) {
        for (int i = 0; i < kRoutersEach; ++i) {
            const std::string serial = std::to_string(writer * 100 + i);
            if (settings.m_routerList.MatchRouter(Router("R" + serial, serial)).score != 15)
                missing.push_back("R" + serial);
        }
    }
    EXPECT_TRUE(missing.empty()) << missing.size() << " routers lost, the first " << missing[0];
    EXPECT_EQ(settings.m_routerList.Records().size(), size_t{kWriters * kRoutersEach});
}

} // namespace
