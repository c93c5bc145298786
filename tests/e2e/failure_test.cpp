// Sessions the router ends or abandons, end to end: an error indication while the login dialog is
// up, a router that falls silent (the repetition and the time-out, on a shortened tick), and a
// quit whose disconnect request nobody confirms, and a second signal that cuts that wait short.
#include "e2e/e2e_fixture.h"

#include <chrono>
#include <csignal>

namespace {

class FailureTest : public E2eTest {};

TEST_F(FailureTest, ErrorIndicationClosesTheLoginDialog) {
    StartClient();
    StartSim("login; expect login-resp; expect nothing 1; error 6; expect disconnect-req");
    ASSERT_TRUE(m_client->Saw("[Yes/No] > "));
    m_client->Send("yes");
    ASSERT_TRUE(m_client->Saw("=== Login to central site \"KOV-SIM\" ==="));
    ASSERT_TRUE(m_client->Saw("Login: > "));

    ASSERT_TRUE(m_client->Saw("--- Central site time out ---\nAuthentication expired!\n[OK] > "));
    m_client->Send("");
    ASSERT_TRUE(m_client->Saw("Error: - Error Indication received -\nAuthentication expired!"));
    ASSERT_TRUE(m_client->Saw("(The login dialog was closed.)"));
    // Nobody had typed anything: the session is given up towards the router.
    ASSERT_TRUE(m_client->Saw("- Disconnect Confirmation -"));
    EXPECT_TRUE(SimPassed());
    // The prompt of the closed dialog is gone: the next line is a command again.
    m_client->Send("quit");
    EXPECT_EQ(m_client->Wait(), 0);
}

TEST_F(FailureTest, SilentRouterIsAskedOnceMoreThenReportedNotResponding) {
    StartClient(ConsoleClient::Io::PIPES, {"--tick-ms", "100"});
    StartSim("silent; login; expect login-resp; expect login-resp within 5; expect nothing 1");
    ASSERT_TRUE(m_client->Saw("[Yes/No] > "));
    m_client->Send("yes");
    const auto answered = std::chrono::steady_clock::now();
    ASSERT_TRUE(m_client->Saw("Error: Time out : Router \"KOV-SIM\" not responding."));
    // 16 ticks to the repetition and 6 more to the time-out, a tenth of a second each.
    EXPECT_GE(std::chrono::steady_clock::now() - answered, std::chrono::milliseconds(2100));
    ASSERT_TRUE(m_client->Saw("--- Login failed ---\nRouter \"KOV-SIM\" not responding.\n[OK] > "));
    m_client->Send("");
    EXPECT_TRUE(SimPassed());

    // The session is idle again: quitting asks nothing.
    m_client->Send("quit");
    EXPECT_EQ(m_client->Wait(), 0);
}

TEST_F(FailureTest, QuitWithoutConfirmationEndsAfterFiveTicks) {
    StartClient(ConsoleClient::Io::PIPES, {"--tick-ms", "100"});
    StartSim("login; expect login-resp; expect auth-req ok; silent; expect disconnect-req");
    LogIn("alice", "1234" + Token("alice"), true);
    ASSERT_TRUE(m_client->Saw("- User authentification passed -"));
    m_client->Send("quit");
    ASSERT_TRUE(m_client->Saw("[Yes/No] > "));
    m_client->Send("yes");
    const auto answered = std::chrono::steady_clock::now();
    EXPECT_EQ(m_client->Wait(), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - answered, std::chrono::milliseconds(450));
    EXPECT_TRUE(SimPassed());
    EXPECT_TRUE(m_client->NotSeen("- Disconnect Confirmation -"));
}

TEST_F(FailureTest, SecondSignalEndsAtOnceWhileTheDisconnectWaits) {
    // At the usual one-second tick the unconfirmed quit would wait five seconds.
    StartClient();
    StartSim("login; expect login-resp; expect auth-req ok; silent; expect disconnect-req");
    LogIn("alice", "1234" + Token("alice"), true);
    ASSERT_TRUE(m_client->Saw("- User authentification passed -"));
    m_client->Signal(SIGHUP);
    EXPECT_TRUE(SimPassed());
    m_client->Signal(SIGINT);
    EXPECT_EQ(m_client->Wait(2), 128 + SIGINT);
}

} // namespace
