/*
 * Sets the scene for a test: the constructor reserves a port and writes the profile and the user
 * table, then StartClient and RunSim start the two programs on them. Both use m_nPort as it stands
 * at their start, so a test that changes the port or the files does so first. RunSim and Token
 * share kClock and the user table, which makes the printed codes the ones the simulator expects.
 * LogIn plays the user once the simulator has sent its login request.
 */
#include "e2e/e2e_fixture.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <unistd.h>

unsigned E2eTest::HeldPort() {
    HeldUdpPort held;
    // Read before the move below hands the socket to the map, which keeps it until the fixture
    // goes.
    const unsigned port = held.Port();
    m_heldPorts.emplace(port, std::move(held));
    return port;
}

// A port that did not come from HeldPort makes at() throw std::out_of_range.
int E2eTest::HeldSocket(unsigned port) const {
    return m_heldPorts.at(port).Descriptor();
}

// Members go in reverse order of declaration, so the temporary folder, declared first, outlasts
// the client and the simulator that use its files.
E2eTest::~E2eTest() = default;

namespace {

// The users of the tests' router: one for each trouble a real router knows.
constexpr const char* kUsers = "# name PIN seed flags\n"
                               "alice 1234 alice-seed\n"
                               "drift 2222 drift-seed next-code\n"
                               "pinuser 3333 pinuser-seed new-pin=user\n"
                               "pinserver 4444 pinserver-seed new-pin=server\n"
                               "pinselect 5555 pinselect-seed new-pin=select\n";

} // namespace

E2eTest::E2eTest() {
    m_nPort = HeldPort();
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a program reads it.
    std::ofstream(m_dir.Path("KELDO.INI"))
        << "[KOV]\nPrxPort=" << m_nPort << "\nCentralSite=127.0.0.1\n";
    std::ofstream(m_dir.Path("users.txt")) << kUsers;
}

void E2eTest::StartClient(ConsoleClient::Io io, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment) {
    std::vector<std::string> all = {"--profile", m_dir.Path("KELDO.INI")};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // The machine's own system profile stays out of the tests; the test's may be put here.
    std::vector<std::string> settings = {"XDG_CONFIG_DIRS=" + SystemProfileFolder()};
    // The caller's settings come last and are applied in order, so an XDG_CONFIG_DIRS among them
    // replaces the one above.
    settings.insert(settings.end(), environment.begin(), environment.end());
    std::vector<int> held;
    for (const auto& [port, socket] : m_heldPorts) {
        held.push_back(socket.Descriptor());
    }
    // An earlier client still in m_client is destroyed only after the new one has been started.
    m_client = std::make_unique<ConsoleClient>(all, io, settings, held);
    // Once both lines are matched the client is listening, so a simulator started next can reach
    // it, and the test's own waits begin after the first prompt.
    ASSERT_TRUE(m_client->Saw("Listening for Login requests on port " + std::to_string(m_nPort)));
    ASSERT_TRUE(m_client->Saw("kovlogin> "));
}

std::string E2eTest::SystemProfileFolder() const {
    return m_dir.Path("xdg");
}

std::string E2eTest::SystemProfilePath() const {
    return SystemProfileFolder() + "/kovlogin/KELDO.INI";
}

void E2eTest::StartSim(const std::string& script, const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"--expect-timeout", "15", "--script", script};
    all.insert(all.end(), arguments.begin(), arguments.end());
    RunSim(all, false);
}

void E2eTest::StartSimByHand(const std::vector<std::string>& arguments) {
    RunSim(arguments, true);
}

void E2eTest::RunSim(const std::vector<std::string>& arguments, bool byHand) {
    // Port 0 in --bind lets the system pick a free port for the simulator.
    std::vector<std::string> all = {"--key",    m_dir.Path("router-key.pem"),
                                    "--users",  m_dir.Path("users.txt"),
                                    "--bind",   "127.0.0.1:0",
                                    "--client", "127.0.0.1:" + std::to_string(m_nPort),
                                    "--clock",  std::to_string(kClock)};
    // The test's arguments follow the defaults because the simulator takes the last --bind and
    // --client it is given.
    all.insert(all.end(), arguments.begin(), arguments.end());
    // A client that speaks first must find the simulator bound (its first start makes a key).
    const std::string ready = m_dir.Path("sim.ready");
    // A file left by an earlier simulator in the same test would end the wait below before the new
    // one is bound.
    std::remove(ready.c_str());
    all.insert(all.end(), {"--ready-file", ready});
    m_sim = std::make_unique<SimProcess>(m_dir, all, byHand);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (::access(ready.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Tells a simulator that got ready from a wait that ran out after 15 seconds, and shows its
    // log in that case.
    ASSERT_EQ(::access(ready.c_str(), F_OK), 0) << m_sim->Output() << m_sim->Errors();
}

::testing::AssertionResult E2eTest::SimPassed(int timeoutSeconds) {
    int code = m_sim->Wait(timeoutSeconds);
    if (code == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "kov-router-sim ended with " << code << ":\n"
                                         << m_sim->Output() << m_sim->Errors();
}

::testing::AssertionResult E2eTest::SimSaid(const std::string& text, int timeoutSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    // Searches the whole log each time, unlike the client's Saw, so a text logged before the call
    // passes at once and a repeated one is not told apart from the first.
    while (m_sim->Output().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) {
            return ::testing::AssertionFailure()
                   << "kov-router-sim did not log \"" << text << "\":\n"
                   << m_sim->Output() << m_sim->Errors();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ::testing::AssertionSuccess();
}

std::string E2eTest::Token(const std::string& user, int steps) {
    // Each step moves the clock by 60 seconds, so steps = 1 asks for the code at 1700000060.
    const std::string command = std::string(KOV_ROUTER_SIM) + " --users " +
                                m_dir.Path("users.txt") + " --clock " +
                                std::to_string(kClock + 60 * steps) + " --print-token " + user;
    std::string code;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 64> buffer{};
        while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
            code += buffer.data();
        }
        ::pclose(pipe);
    }
    // The line end must go, as tests append the code to a PIN and send both as one line.
    while (!code.empty() && code.back() == '\n') {
        code.pop_back();
    }
    // Also catches a command that could not be run, which leaves the code empty.
    EXPECT_EQ(code.size(), 6u) << "no token code for " << user;
    return code;
}

void E2eTest::LogIn(const std::string& user, const std::string& passcode, bool newRouter) {
    if (newRouter) {
        ASSERT_TRUE(m_client->Saw("An unknown router is requesting your authentication"));
        ASSERT_TRUE(m_client->Saw("[Yes/No] > "));
        m_client->Send("yes");
    }
    ASSERT_TRUE(m_client->Saw("Check request\t: Device authentication passed"));
    ASSERT_TRUE(m_client->Saw("=== Login to central site \"KOV-SIM\" ==="));
    if (!newRouter) {
        EXPECT_TRUE(m_client->NotSeen("[Yes/No]"));
    }
    ASSERT_TRUE(m_client->Saw("Login: "));
    // Waiting for the label and the prompt mark separately lets other text stand between them.
    ASSERT_TRUE(m_client->Saw("> "));
    m_client->Send(user);
    ASSERT_TRUE(m_client->Saw("Passcode: > "));
    m_client->Send(passcode);
    // Returning only after this line means the passcode has been taken in and later waits start
    // behind it.
    ASSERT_TRUE(m_client->Saw("User name\t: " + user));
}
