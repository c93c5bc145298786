// A client installed with a system profile: the administrator's routers log in without a
// question, and with managed routers only every other router is turned away unasked.
#include "e2e/e2e_fixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

// These tests write a system profile, start the client on it and let simulated routers ask for
// logins that are accepted, refused or asked about. The trust entry comes from the simulator
// itself, run once only to print it, so that it fits the key the simulated router later proves.
// The profile has to be in place before the client starts, since the client reports it among its
// first lines. The user's own profile is read afterwards to see what the client stored there. The
// last test needs no running client: it judges the exit status and output of the profile check.
class ManagedTest : public E2eTest {
protected:
    // The simulator's own [Trust] entry for the key in `keyFile`, as an administrator gets it.
    std::string SimTrustEntry(const std::string& keyFile) {
        const std::string command = std::string(KOV_ROUTER_SIM) + " --key " + keyFile +
                                    " --bind 127.0.0.1:0 --print-trust 1";
        std::string entry;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[256];
            // A line longer than 255 characters comes in several pieces, which the appending joins
            // again.
            while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
                entry += buffer;
            }
            ::pclose(pipe);
        }
        // If the simulator could not be run the entry is empty and this fails. It is not an
        // ASSERT, since those cannot be used in a function that returns a value.
        EXPECT_NE(entry.find("PublicKey1="), std::string::npos) << entry;
        return entry;
    }

    void InstallSystemProfile(const std::string& text) {
        // Folders that already exist are no error, so a test may install one profile after
        // another.
        std::filesystem::create_directories(SystemProfileFolder() + "/kovlogin");
        // The temporary stream replaces the old text and is closed at the end of the statement, so
        // the profile is complete before a client is started.
        std::ofstream(SystemProfilePath()) << text;
    }

    static std::string ReadFile(const std::string& path) {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    void Quit() {
        m_client->Send("quit");
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(m_client->Wait(), 0);
    }
};

TEST_F(ManagedTest, TheManagedRouterLogsInUnaskedAndAnUnknownOneIsRefusedWhenOnlyManagedCount) {
    // Kept as text so that the end of the test can compare the file with it and show that the
    // client left the system profile unchanged.
    const std::string system =
        SimTrustEntry(m_dir.Path("router-key.pem")) + "[Policy]\nManagedRoutersOnly=ON\n";
    InstallSystemProfile(system);
    StartClient();
    // Among the lines of the start, before the prompt.
    EXPECT_NE(m_client->Output().find("System profile: " + SystemProfilePath()),
              std::string::npos)
        << m_client->Output();

    StartSim("login; expect login-resp; expect auth-req ok; expect disconnect-req");
    // The false is the point of the first half: the router has never been confirmed by the user,
    // yet no question may come.
    LogIn("alice", "1234" + Token("alice"), false);
    ASSERT_TRUE(m_client->Saw("- User authentification passed -"));
    m_client->Send("disconnect");
    ASSERT_TRUE(m_client->Saw("- Disconnect Confirmation -"));
    ASSERT_TRUE(SimPassed());

    // A second router, on another address, with an identity of its own.
    StartSim("login; expect nothing 1", {"--key", m_dir.Path("other-key.pem"), "--name", "ROGUE",
                                         "--serial", "ROGUE-1", "--bind", "127.0.0.2:0"});
    ASSERT_TRUE(m_client->Saw("Error: Untrusted router \"ROGUE\" (127.0.0.2) rejected: only the "
                              "routers set by your administrator are trusted"));
    EXPECT_TRUE(SimPassed());
    EXPECT_TRUE(m_client->NotSeen("[Yes/No]"));

    Quit();
    EXPECT_EQ(ReadFile(SystemProfilePath()), system);
    EXPECT_EQ(ReadFile(m_dir.Path("KELDO.INI")).find("[Trust]"), std::string::npos);
}

TEST_F(ManagedTest, AManagedRouterWithAnotherKeyIsAskedAboutOrWithManagedOnlyRefused) {
    const std::string entry = SimTrustEntry(m_dir.Path("router-key.pem"));
    // The same changed key under both policies. Each pass installs its profile first and then
    // starts a new client on it.
    for (bool managedOnly : {false, true}) {
        SCOPED_TRACE(managedOnly ? "managed routers only" : "other routers asked about");
        InstallSystemProfile(entry + (managedOnly ? "[Policy]\nManagedRoutersOnly=ON\n" : ""));
        StartClient();
        // The router's name, serial number and address as managed, its key another.
        StartSim("login; expect nothing 1", {"--key", m_dir.Path("other-key.pem")});
        if (managedOnly) {
            ASSERT_TRUE(m_client->Saw("Error: Managed router \"KOV-SIM\" (127.0.0.1) rejected: "
                                      "its identification information has changed"));
            EXPECT_TRUE(m_client->NotSeen("[Yes/No]"));
        } else {
            ASSERT_TRUE(m_client->Saw("The public encryption key changed."));
            ASSERT_TRUE(m_client->Saw("[Yes/No] > "));
            // Refusing by hand must look the same to the router as the refusal by policy: in both
            // cases its script expects nothing.
            m_client->Send("no");
        }
        EXPECT_TRUE(SimPassed());
        // Ends this client before the next pass replaces the profile and starts another.
        Quit();
    }
}

TEST_F(ManagedTest, ConfigOnTheTerminalRefusesLockedValuesAndManagedRouters) {
    // The locked port is the test's own, so the configuration must show it as the administrator's
    // value beside the default 5656.
    InstallSystemProfile("[KOV]\nPrxPort=" + std::to_string(m_nPort) + "\n" +
                         SimTrustEntry(m_dir.Path("router-key.pem")) +
                         "[Policy]\nLocked=PrxPort\n");
    StartClient();
    m_client->Send("config");
    ASSERT_TRUE(m_client->Saw("Listen Port (5656): " + std::to_string(m_nPort) +
                              "  (Set by your administrator)"));
    ASSERT_TRUE(m_client->Saw("KOV-SIM"));
    ASSERT_TRUE(m_client->Saw("(managed)"));
    m_client->Send("port 7000");
    ASSERT_TRUE(m_client->Saw("Set by your administrator: PrxPort cannot be changed here."));
    m_client->Send("delete 1");
    ASSERT_TRUE(m_client->Saw("Row 1 is a managed router. Set by your administrator: it cannot "
                              "be changed or deleted here."));
    // The two refusals above leave the configuration open. This allowed change gives "ok"
    // something to store.
    m_client->Send("site 10.1.1.1");
    m_client->Send("ok");
    ASSERT_TRUE(m_client->Saw("(Configuration stored.)"));
    Quit();
    // The site is the user's to set; neither the locked port nor the managed router is stored.
    const std::string profile = ReadFile(m_dir.Path("KELDO.INI"));
    // Finding the site proves that the profile was written, so the missing router below is not
    // just the result of an empty file.
    EXPECT_NE(profile.find("CentralSite=10.1.1.1"), std::string::npos) << profile;
    EXPECT_EQ(profile.find("KOV-SIM"), std::string::npos) << profile;
}

// What an administrator runs before a roll-out: the profile that the simulator's entry makes
// passes, one with a damaged key fails and says where.
TEST_F(ManagedTest, CheckProfilePassesTheSimulatorsEntryAndFailsADamagedKey) {
    // Runs the check on the given text and returns its exit status, or -1 if it could not be run
    // or did not exit normally. What it prints is appended to the output string.
    auto check = [this](const std::string& text, std::string* output) {
        const std::string path = m_dir.Path("check.ini");
        std::ofstream(path) << text;
        FILE* pipe = ::popen((std::string(KOVLOGIN) + " --check-profile " + path).c_str(), "r");
        char buffer[512];
        while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            *output += buffer;
        }
        const int status = pipe != nullptr ? ::pclose(pipe) : -1;
        // A failed popen gives the status -1, which does not count as a normal exit, so the result
        // differs from both 0 and 1 expected below.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const std::string entry =
        SimTrustEntry(m_dir.Path("router-key.pem")) + "[Policy]\nManagedRoutersOnly=ON\n";
    std::string output;
    EXPECT_EQ(check(entry, &output), 0) << output;
    EXPECT_EQ(output, m_dir.Path("check.ini") + ": read as written\n");

    std::string damaged = entry;
    // "PublicKey1=" has 11 characters, so the extra digit goes right behind the equals sign and
    // makes 129 digits of 128. No line is added, so the line number in the message is that of the
    // key in the entry.
    damaged.insert(damaged.find("PublicKey1=") + 11, "0");
    // The check appends, so the first run's text has to go.
    output.clear();
    EXPECT_EQ(check(damaged, &output), 1) << output;
    EXPECT_NE(output.find(m_dir.Path("check.ini") +
                          ":7: error: PublicKey1 has 129 hexadecimal digits, not 128"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("1 error, 0 warnings"), std::string::npos) << output;
}

} // namespace
