// The administrator's profile under the user's: where it is found, its defaults and locks, the
// trust it gives to managed routers, and that nothing the client does is written into it.
#include "settings/login_settings.h"
#include "settings/profile_file.h"
#include "settings/system_profile.h"
#include "settings/temp_folder.h"
#include "settings/trust_decision.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace {

namespace fs = std::filesystem;

// 128 hex digits like the keys in real requests of these tests, with two different halves.
const std::string kKey = std::string(64, 'a') + std::string(64, 'b');
const std::string kOtherKey = std::string(128, 'f');

// Sets XDG_CONFIG_DIRS for one test and puts the old value back.
class ConfigDirs {
public:
    explicit ConfigDirs(const std::string& value) {
        // The old value is copied before setenv runs, because the pointer from getenv may no
        // longer be valid afterwards.
        if (const char* old = std::getenv("XDG_CONFIG_DIRS"))
            m_old = old;
        ::setenv("XDG_CONFIG_DIRS", value.c_str(), 1);
    }
    ~ConfigDirs() {
        if (m_old)
            ::setenv("XDG_CONFIG_DIRS", m_old->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_DIRS");
    }
    // A copy would put the old value back a second time, possibly while another object still
    // relies on its own setting.
    ConfigDirs(const ConfigDirs&) = delete;
    ConfigDirs& operator=(const ConfigDirs&) = delete;

private:
    // Empty when the variable was not set at all. That differs from a variable set to an empty
    // string, and the destructor restores each state as it was.
    std::optional<std::string> m_old;
};

// Builds the layout the search expects below a configuration folder: a kovlogin folder with
// KELDO.INI in it. An existing file is overwritten, so a test can call this once for each case.
fs::path PutSystemProfile(const fs::path& folder, const std::string& text) {
    fs::create_directories(folder / "kovlogin");
    WriteBytes(folder / "kovlogin" / "KELDO.INI", text);
    return folder / "kovlogin" / "KELDO.INI";
}

TEST(SystemProfileFind, TakesTheFirstAbsoluteFolderThatHoldsOne) {
    TempFolder folder;
    const fs::path empty = folder.Path() / "empty";
    const fs::path first = folder.Path() / "first";
    const fs::path second = folder.Path() / "second";
    fs::create_directories(empty);
    PutSystemProfile(first, "[KOV]\n");
    PutSystemProfile(second, "[KOV]\n");
    {
        // A relative folder names whatever the working folder holds: it is skipped.
        ConfigDirs dirs("relative:" + empty.string() + "::" + first.string() + ":" +
                        second.string());
        // The entries before this one are passed over: a relative folder, an absolute one without
        // a profile, and the empty entry between two colons. The second folder has a profile too,
        // but the order of the list decides.
        EXPECT_EQ(SystemProfile::Find(), first / "kovlogin" / "KELDO.INI");
    }
    {
        ConfigDirs dirs(empty.string());
        // An empty path is the answer when no folder holds a profile.
        EXPECT_EQ(SystemProfile::Find(), fs::path());
    }
}

// Keeps the user's and the administrator's profile in separate trees of one temporary folder.
// Tests write either file first and then call Loaded(), which passes the system path in directly,
// so XDG_CONFIG_DIRS plays no part here.
class SystemProfileTest : public ::testing::Test {
protected:
    fs::path UserPath() const { return m_folder.Path() / "user" / "KELDO.INI"; }
    fs::path SystemPath() const { return m_folder.Path() / "xdg" / "kovlogin" / "KELDO.INI"; }

    void SetSystem(const std::string& text) { PutSystemProfile(m_folder.Path() / "xdg", text); }
    void SetUser(const std::string& text) {
        fs::create_directories(UserPath().parent_path());
        WriteBytes(UserPath(), text);
    }

    // Builds a new profile and new settings from the files, as a restart of the client would. The
    // object returned by an earlier call is replaced, so its reference should not be used after
    // the next call.
    LoginSettings& Loaded() {
        m_profile.emplace(UserPath());
        m_settings.emplace(*m_profile, SystemPath());
        m_settings->LoadSettings();
        return *m_settings;
    }

    // Settings are built on the profile and the profile lies in the folder, so this order lets
    // them be destroyed from the top down.
    TempFolder m_folder;
    std::optional<ProfileFile> m_profile;
    std::optional<LoginSettings> m_settings;
};

// The first two texts are the contents of the two files; the fields after them are the settings
// expected once both are loaded.
struct Combination {
    const char* what;
    std::string system;
    std::string user;
    std::string site;
    int port;
    bool reject;
    bool notifications;
};

// An unlocked setting takes the user's value, then the system's, then the built-in one: 7000 over
// 6000 for the port. When locked, the user's value is ignored, giving 6000, or the built-in 5656
// if the system profile has none. A blank user value counts for the site, which becomes empty, but
// not for the port or the switches. Locked names may be separated by commas or spaces and are
// matched in any case.
TEST_F(SystemProfileTest, SystemValuesLieUnderTheUsersAndLockedOnesWin) {
    const Combination cases[] = {
        {"defaults from the system profile", "[KOV]\nCentralSite=10.0.0.1\nPrxPort=6000\n"
         "RejectNewClients=on\nNotifications=OFF\n", "", "10.0.0.1", 6000, true, false},
        {"the user's values over them", "[KOV]\nCentralSite=10.0.0.1\nPrxPort=6000\n"
         "RejectNewClients=ON\nNotifications=OFF\n", "[KOV]\nCentralSite=192.168.1.1\nPrxPort=7000\n"
         "RejectNewClients=OFF\nNotifications=ON\n", "192.168.1.1", 7000, false, true},
        {"an empty user value: an empty site, the system's port and choices",
         "[KOV]\nCentralSite=10.0.0.1\nPrxPort=6000\nRejectNewClients=ON\n",
         "[KOV]\nCentralSite=\nPrxPort=\nRejectNewClients=\n", "", 6000, true, true},
        {"locked values whatever the user's file says",
         "[KOV]\nCentralSite=10.0.0.1\nPrxPort=6000\nRejectNewClients=ON\nNotifications=OFF\n"
         "[Policy]\nLocked=centralsite, PrxPort RejectNewClients,Notifications\n",
         "[KOV]\nCentralSite=192.168.1.1\nPrxPort=7000\nRejectNewClients=OFF\nNotifications=ON\n",
         "10.0.0.1", 6000, true, false},
        {"a locked value the system profile lacks is the built-in default",
         "[Policy]\nLocked=CentralSite,PrxPort\n", "[KOV]\nCentralSite=192.168.1.1\nPrxPort=7000\n",
         "", 5656, false, true},
        {"an unknown locked name locks nothing", "[KOV]\nPrxPort=6000\n[Policy]\nLocked=Port\n",
         "[KOV]\nPrxPort=7000\n", "", 7000, false, true},
    };
    for (const Combination& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are written anew for each case, even with empty text, so nothing carries over
        // from the previous one.
        SetSystem(c.system);
        SetUser(c.user);
        const LoginSettings& settings = Loaded();
        EXPECT_EQ(settings.m_strCentralSite, c.site);
        EXPECT_EQ(settings.m_nListenPort, c.port);
        EXPECT_EQ(settings.m_bRejectNewClients, c.reject);
        EXPECT_EQ(settings.m_bNotifications, c.notifications);
        EXPECT_EQ(settings.System().ReadNotice(), "System profile: " + SystemPath().string());
    }
}

TEST_F(SystemProfileTest, SavingWritesNeitherLockedValuesNorTheSystemsDefaultsNorTheSystemProfile) {
    const std::string system = "[KOV]\nCentralSite=10.0.0.1\nPrxPort=6000\n"
                               "[Policy]\nLocked=PrxPort\n[Trust]\nLen=1\nTitle1=HQ\nName1=HQ\n"
                               "Address1=10.0.0.1\nSerial1=S1\nPublicKey1=" +
                               kKey + "\n";
    // The user has no file yet, nor a folder for it, so the saves below have to create both.
    SetSystem(system);
    LoginSettings& settings = Loaded();
    settings.m_nListenPort = 7000; // as a front end that ignored the lock would
    // Differs from the default and is not locked, so it has to appear in the user's file.
    settings.m_bRejectNewClients = true;
    ASSERT_TRUE(settings.SaveSettings());
    // The new router becomes number 1 in the user's file. The managed router from the system
    // profile takes no number there, as it is not part of the user's list.
    ASSERT_TRUE(settings.m_routerList.TrustRouter({"R", "R", "S2", "10.0.0.2", kOtherKey}, nullptr));

    // The administrator's site stays a default the administrator can change; the port is locked.
    EXPECT_EQ(ReadBytes(UserPath()),
              "[KOV]\nRejectNewClients=ON\nNotifications=ON\n\n[Trust]\nTitle1=R\nName1=R\n"
              "Address1=10.0.0.2\nSerial1=S2\nPublicKey1=" +
                  kOtherKey + "\nLen=1\n");
    // Compared byte for byte, so even a rewrite with equal values but another layout would show.
    EXPECT_EQ(ReadBytes(SystemPath()), system);
}

TEST_F(SystemProfileTest, AFileThatCannotBeReadManagesAndLocksNothing) {
    fs::create_directories(SystemPath()); // a folder where the file should be
    SetUser("[KOV]\nPrxPort=7000\n");
    // Loading goes on with the user's file alone. The failure is told through LoadError, and the
    // notice stays empty because no system profile is in effect.
    const LoginSettings& settings = Loaded();
    EXPECT_EQ(settings.m_nListenPort, 7000);
    EXPECT_EQ(settings.System().ReadNotice(), "");
    EXPECT_NE(settings.System().LoadError().find("Can't read the system profile " +
                                                 SystemPath().string()),
              std::string::npos)
        << settings.System().LoadError();
}

// A router as the login request handling presents it.
CRouterInfo Request(std::string name, std::string serial, std::string address, std::string key) {
    // The title repeats the name, as in the stored records below.
    return {name, name, std::move(serial), std::move(address), std::move(key)};
}

const std::string kManaged = "[Trust]\nLen=1\nTitle1=HQ\nName1=HQ\nAddress1=10.0.0.1\n"
                             "Serial1=S1\nPublicKey1=" +
                             kKey + "\n";
// Shares no field with the managed router, so a request can match only one of the two lists.
const std::string kUserTrusts = "[Trust]\nLen=1\nTitle1=Branch\nName1=Branch\n"
                                "Address1=10.0.0.9\nSerial1=S9\nPublicKey1=" +
                                kOtherKey + "\n";

// The policy is appended to the managed router's section in the system profile, so each one has to
// begin with a section header of its own.
struct TrustCase {
    const char* what;
    std::string policy;
    CRouterInfo request;
    TrustDecision::Verdict verdict;
    std::string text; // the start of the prompt or the refusal
};

TEST_F(SystemProfileTest, ManagedRoutersAreTrustedAndManagedOnlyRefusesAllOthers) {
    using V = TrustDecision::Verdict;
    const CRouterInfo hq = Request("hq", "S1", "10.0.0.1", kKey); // names agree in any case
    // Only the address differs from the managed record. That is enough to lose the trust, and
    // under the managed-only policy the answer is a refusal instead of a question.
    const CRouterInfo movedHq = Request("HQ", "S1", "10.0.0.7", kKey);
    const CRouterInfo branch = Request("Branch", "S9", "10.0.0.9", kOtherKey);
    const CRouterInfo stranger = Request("X", "S5", "10.0.0.5", std::string(128, 'c'));
    const std::string only = "[Policy]\nManagedRoutersOnly=on\n";
    // The branch router shows the effect of the policy: the same record in the user's list is
    // trusted without it and refused with it.
    const TrustCase cases[] = {
        {"managed, exact", "", hq, V::TRUSTED, ""},
        {"managed, exact, managed only", only, hq, V::TRUSTED, ""},
        {"managed, moved, managed only", only, movedHq, V::REFUSED,
         "Managed router \"HQ\" (10.0.0.7) rejected: its identification information has changed"},
        {"the user's own, managed only", only, branch, V::REFUSED,
         "Untrusted router \"Branch\" (10.0.0.9) rejected: only the routers set by your "
         "administrator are trusted"},
        {"unknown, managed only", only, stranger, V::REFUSED, "Untrusted router \"X\""},
        {"managed, moved: asked what changed", "", movedHq, V::ASK,
         "The router \"HQ\" requests your authentication information. \n"
         "This routers identification information has changed since your \nlast login:\n\n"
         "The IP address changed from \"10.0.0.1\" to \"10.0.0.7\".\n"},
        {"the user's own", "", branch, V::TRUSTED, ""},
        {"unknown", "", stranger, V::ASK,
         "An unknown router is requesting your authentication information."},
        {"unknown, reject on", "[KOV]\nRejectNewClients=ON\n", stranger, V::REFUSED,
         "Untrusted router \"X\" (10.0.0.5) rejected"},
    };
    for (const TrustCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetSystem(kManaged + c.policy);
        SetUser(kUserTrusts);
        TrustDecision decision = DecideTrust(Loaded(), c.request);
        EXPECT_EQ(decision.verdict, c.verdict);
        // A refusal and a question carry their text in different fields, so the verdict expected
        // decides which one is read.
        const std::string& text = c.verdict == V::REFUSED ? decision.refusal : decision.prompt;
        // Only the start of the text is compared. For trusted routers the expected text is empty,
        // so there the verdict is the whole check.
        EXPECT_EQ(text.substr(0, c.text.size()), c.text);
        if (c.verdict == V::ASK) {
            EXPECT_EQ(decision.matched, nullptr); // a managed record is never handed out
        }
    }
}

TEST_F(SystemProfileTest, AMovedManagedRouterTheUserAcceptsIsTrustedInTheUsersListOnly) {
    // The user's list starts out empty here, as no user file is written.
    SetSystem(kManaged);
    LoginSettings& settings = Loaded();
    const CRouterInfo moved = Request("HQ", "S1", "10.0.0.7", kKey);
    TrustDecision decision = DecideTrust(settings, moved);
    ASSERT_EQ(decision.verdict, TrustDecision::Verdict::ASK);
    // The match is null although the question came from a managed record, so the accepted router
    // is appended to the user's list and cannot overwrite the administrator's entry.
    ASSERT_TRUE(settings.m_routerList.TrustRouter(moved, decision.matched));

    // Loads both files again, so the trust must come from what was saved. The system profile still
    // holds the old address; the user's record with the new one settles it.
    EXPECT_EQ(DecideTrust(Loaded(), moved).verdict, TrustDecision::Verdict::TRUSTED);
    EXPECT_EQ(ReadBytes(SystemPath()), kManaged);
    // Read through m_settings, since Loaded() has just replaced the earlier object. The single
    // record is the accepted one; the managed router was not copied in beside it.
    EXPECT_EQ(m_settings->m_routerList.Records().size(), 1u);
}

} // namespace
