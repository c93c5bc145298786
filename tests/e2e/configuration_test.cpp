// The configuration through the terminal, end to end: the trusted router list edited row by row,
// a refused port, and a new port and reject choice that the next router's request meets.
#include "e2e/e2e_fixture.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

class ConfigurationTest : public E2eTest {};

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST_F(ConfigurationTest, NewPortAndRejectChoiceMeetTheNextRequest) {
    const unsigned newPort = HeldPort();
    StartClient();
    m_client->Send("config");
    ASSERT_TRUE(m_client->Saw("=== KOV Login - Configuration ===\nCentral Site IP Addr: 127.0.0.1\n"
                              "Listen Port (5656): " +
                              std::to_string(m_nPort) +
                              "\nTrusted Routers: Report new routers  (Inform me about new "
                              "KELDOs)\nShow desktop notifications of the login state: on"));
    ASSERT_TRUE(m_client->Saw("(no trusted routers)"));

    // A router with no field filled is refused.
    m_client->Send("add");
    for (const char* label :
         {"KELDO Name: > ", "IP Address: > ", "Serial Number: > ", "Public key: > "}) {
        ASSERT_TRUE(m_client->Saw(label));
        m_client->Send("");
    }
    ASSERT_TRUE(m_client->Saw("--- Error ---\nOne field must be filled at least.\n\nOperation "
                              "ignored.\n\n[OK] > "));
    m_client->Send("");
    ASSERT_TRUE(m_client->Saw("(no trusted routers)"));

    const std::vector<std::vector<std::string>> routers = {{"", "10.9.9.9", "", ""},
                                                           {"R2", "10.9.9.8", "SN-2", "ab12"}};
    for (const auto& fields : routers) {
        m_client->Send("add");
        const char* labels[] = {"KELDO Name: > ", "IP Address: > ", "Serial Number: > ",
                                "Public key: > "};
        for (size_t i = 0; i < 4; ++i) {
            ASSERT_TRUE(m_client->Saw(labels[i]));
            m_client->Send(fields[i]);
        }
    }
    ASSERT_TRUE(m_client->Saw("1        10.9.9.9\n"));
    ASSERT_TRUE(m_client->Saw("2  R2    10.9.9.8    SN-2           ab12\n"));
    m_client->Send("delete 1");
    ASSERT_TRUE(m_client->Saw("1  R2    10.9.9.8"));

    m_client->Send("port 65536");
    m_client->Send("ok");
    ASSERT_TRUE(m_client->Saw("Enter an integer between 1 and 65535.\n[OK] > "));
    m_client->Send("");

    m_nPort = newPort;
    m_client->Send("port " + std::to_string(m_nPort));
    m_client->Send("reject on");
    m_client->Send("notify off");
    m_client->Send("ok");
    ASSERT_TRUE(m_client->Saw("Listening for Login requests on port " + std::to_string(m_nPort)));
    ASSERT_TRUE(m_client->Saw("(Configuration stored.)"));

    const std::string profile = ReadFile(m_dir.Path("KELDO.INI"));
    EXPECT_NE(profile.find("PrxPort=" + std::to_string(m_nPort)), std::string::npos) << profile;
    EXPECT_NE(profile.find("RejectNewClients=ON"), std::string::npos) << profile;
    EXPECT_NE(profile.find("Notifications=OFF"), std::string::npos) << profile;
    EXPECT_NE(profile.find("R2"), std::string::npos) << profile;
    EXPECT_EQ(profile.find("10.9.9.9"), std::string::npos) << profile;

    // The request reaches the socket on the new port, and the unknown router is turned away.
    StartSim("login; expect nothing 1");
    ASSERT_TRUE(m_client->Saw("Error: Untrusted router \"KOV-SIM\" (127.0.0.1) rejected"));
    EXPECT_TRUE(m_client->NotSeen("[Yes/No]"));
    EXPECT_TRUE(SimPassed());
}

// Adds a router through the configuration's add command, the fields in the dialog's order.
void AddRouter(ConsoleClient& client, const std::vector<std::string>& fields) {
    client.Send("add");
    const char* labels[] = {"KELDO Name: > ", "IP Address: > ", "Serial Number: > ",
                            "Public key: > "};
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(client.Saw(labels[i]));
        client.Send(fields[i]);
    }
}

// Two terminals on one profile: each stores its own changes into the file as the other left it.
TEST_F(ConfigurationTest, TwoClientsOnOneProfileKeepEachOthersChanges) {
    StartClient();
    // The second finds the port taken, says so and runs on; it is given the port it moves to.
    const unsigned secondPort = HeldPort();
    ConsoleClient second({"--profile", m_dir.Path("KELDO.INI")}, ConsoleClient::Io::PIPES, {},
                         {HeldSocket(secondPort)});
    ASSERT_TRUE(second.Saw("The specified address is already in use."));
    ASSERT_TRUE(second.Saw("[OK] > "));
    second.Send("");
    ASSERT_TRUE(second.Saw("kovlogin> "));

    m_client->Send("config");
    ASSERT_NO_FATAL_FAILURE(AddRouter(*m_client, {"X", "10.9.9.1", "SN-X", "aa"}));
    m_client->Send("ok");
    ASSERT_TRUE(m_client->Saw("(Configuration stored.)"));

    second.Send("config");
    ASSERT_TRUE(second.Saw("(no trusted routers)"));
    ASSERT_NO_FATAL_FAILURE(AddRouter(second, {"Y", "10.9.9.2", "SN-Y", "bb"}));
    second.Send("port " + std::to_string(secondPort));
    second.Send("ok");
    ASSERT_TRUE(second.Saw("Listening for Login requests on port " + std::to_string(secondPort)));
    ASSERT_TRUE(second.Saw("(Configuration stored.)"));

    m_client->Send("config");
    m_client->Send("site 10.1.1.1");
    m_client->Send("ok");
    ASSERT_TRUE(m_client->Saw("(Configuration stored.)"));

    const std::string profile = ReadFile(m_dir.Path("KELDO.INI"));
    EXPECT_NE(profile.find("Name1=X\n"), std::string::npos) << profile;
    EXPECT_NE(profile.find("Name2=Y\n"), std::string::npos) << profile;
    EXPECT_NE(profile.find("Len=2\n"), std::string::npos) << profile;
    EXPECT_NE(profile.find("PrxPort=" + std::to_string(secondPort) + "\n"), std::string::npos)
        << profile;
    EXPECT_NE(profile.find("CentralSite=10.1.1.1\n"), std::string::npos) << profile;

    // Each has taken in the other's router with its own save.
    second.Send("config");
    ASSERT_TRUE(second.Saw("1  X "));
    ASSERT_TRUE(second.Saw("2  Y "));
    second.Send("cancel");
    second.Send("quit");
    EXPECT_EQ(second.Wait(), 0);
}

// A folder in place of the profile: the client starts with the defaults and says why, and a
// configuration it cannot store is reported, not announced as stored.
TEST_F(ConfigurationTest, AProfileThatIsNoFileIsReportedAndLeftAlone) {
    const std::string path = m_dir.Path("folder.ini");
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    m_client = std::make_unique<ConsoleClient>(std::vector<std::string>{"--profile", path},
                                               ConsoleClient::Io::PIPES);
    // Answers the box about the default port, should another program hold it.
    m_client->Send("");
    ASSERT_TRUE(m_client->Saw("Error: Can't read the settings from " + path +
                              ": Is a directory. The defaults are used, and the file is left as "
                              "it is."));
    ASSERT_TRUE(m_client->Saw("kovlogin> "));

    m_client->Send("config");
    m_client->Send("site 10.1.1.1");
    m_client->Send("ok");
    ASSERT_TRUE(m_client->Saw("The configuration could not be saved.\n\n" + path +
                              ": Is a directory\n[OK] > "));
    m_client->Send("");
    m_client->Send("about");
    ASSERT_TRUE(m_client->Saw("kovlogin> "));
    EXPECT_TRUE(m_client->NotSeen("(Configuration stored.)"));
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

} // namespace
