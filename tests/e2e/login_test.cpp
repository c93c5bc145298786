// Logins the router starts, end to end: the question about a new router, a trusted router, the
// three forms of the router's proof, a refused passcode, the token's next code, the session's
// checks and polls, and the ways a session ends from the client's side.
#include "e2e/e2e_fixture.h"
#include "router-sim/sim_process.h"

#include <csignal>
#include <fstream>
#include <sstream>

namespace {

// Each test runs the client as a process of its own and a simulated router beside it, whose script
// lists in order what it sends and what it expects back. The test plays the user: it sends lines
// to the client and waits for texts in its output, so that each answer meets the prompt it is
// meant for. Assertions on these texts end the test at once, as later steps depend on them. The
// script usually ends by expecting the disconnect, so the test first makes the client end the
// session and then asks whether the simulator passed.
class LoginTest : public E2eTest {};

TEST_F(LoginTest, FirstLoginTrustsTheRouterAnswersChecksAndPollsAndDisconnects) {
    StartClient();
    StartSim("login; expect login-resp; expect auth-req ok; check; expect session-proof; poll; "
             "expect poll-ack; expect disconnect-req code 0");
    // The passcode is the PIN followed by the token's current code. The last argument says that
    // the question about the unknown router comes first.
    LogIn("alice", "1234" + Token("alice"), true);
    ASSERT_TRUE(m_client->Saw("[KOV Login - Authenticated -]"));
    ASSERT_TRUE(m_client->Saw("- User authentification passed -"));
    // The disconnect below must wait for this: sent earlier, it could reach the router while the
    // script still expects the answer to its poll.
    ASSERT_TRUE(SimSaid("decide poll answered"));

    m_client->Send("disconnect");
    ASSERT_TRUE(m_client->Saw("Execute manual disconnect"));
    ASSERT_TRUE(m_client->Saw("- Disconnect Confirmation -"));
    ASSERT_TRUE(m_client->Saw("[KOV Login - Not authenticated -]"));
    EXPECT_TRUE(SimPassed());

    // The router is trusted from now on: it is in the profile.
    std::ifstream profile(m_dir.Path("KELDO.INI"));
    // A missing or empty profile leaves this text empty, so the search below fails the test.
    std::stringstream text;
    text << profile.rdbuf();
    EXPECT_NE(text.str().find("KOV-SIM"), std::string::npos) << text.str();

    // Quitting while idle asks nothing.
    m_client->Send("quit");
    // Once the client has ended its output is complete, so the absence of the question can be
    // judged.
    EXPECT_EQ(m_client->Wait(), 0);
    EXPECT_TRUE(m_client->NotSeen("Exit KOV Login?"));
}

TEST_F(LoginTest, TrustedRouterProvesItselfInEachFormWithoutAQuestion) {
    StartClient();
    // One client serves all three passes, so the trust given in the first must hold in the others:
    // only the first login expects the question.
    bool first = true;
    for (const char* form : {"signed", "sealed", "clear"}) {
        SCOPED_TRACE(form);
        StartSim("login; expect login-resp; expect auth-req ok; expect disconnect-req",
                 {"--form", form});
        LogIn("alice", "1234" + Token("alice"), first);
        first = false;
        ASSERT_TRUE(m_client->Saw("- User authentification passed -"));
        m_client->Send("disconnect");
        // The client has to be out of this session before the next pass starts a router that asks
        // for a login again.
        ASSERT_TRUE(m_client->Saw("- Disconnect Confirmation -"));
        ASSERT_TRUE(SimPassed());
    }
}

TEST_F(LoginTest, RefusedPasscodeIsAskedAgainAndQuitWhileAuthenticatedDisconnects) {
    StartClient();
    // Both answers belong to one login: after the wrong passcode the router waits for another
    // without a new login request.
    StartSim("login; expect login-resp; expect auth-req wrong; expect auth-req ok; "
             "expect disconnect-req");
    // The right PIN with fixed digits where the token's code belongs.
    LogIn("alice", "1234000000", true);
    ASSERT_TRUE(m_client->Saw("--- Login failed ---\nAccess denied - Try again.\n[OK] > "));
    // An empty line presses OK; the login prompt returns only after that.
    m_client->Send("");
    ASSERT_TRUE(m_client->Saw("Error: Authentification failed"));
    ASSERT_TRUE(m_client->Saw("Try again..."));
    // The name typed before is remembered and offered first.
    ASSERT_TRUE(m_client->Saw("Login: [alice] > "));
    // An empty line takes the name offered in brackets.
    m_client->Send("");
    ASSERT_TRUE(m_client->Saw("Passcode: > "));
    m_client->Send("1234" + Token("alice"));
    ASSERT_TRUE(m_client->Saw("- User authentification passed -"));

    m_client->Send("quit");
    ASSERT_TRUE(m_client->Saw("Disconnect from KOV-SIM and quit KOV Login?\n[Yes/No] > "));
    m_client->Send("yes");
    EXPECT_EQ(m_client->Wait(), 0);
    EXPECT_TRUE(SimPassed());
}

TEST_F(LoginTest, NextCodeOfTheTokenAndEndOfInputQuits) {
    StartClient();
    StartSim("login; expect login-resp; expect auth-req ok; expect nextcode-req ok; "
             "expect disconnect-req");
    LogIn("drift", "2222" + Token("drift"), true);
    ASSERT_TRUE(m_client->Saw("Next code required"));
    ASSERT_TRUE(m_client->Saw("=== Enter the next code from your token ===\nWait for the code"));
    ASSERT_TRUE(m_client->Saw("Token: > "));
    // The argument 1 asks for the code after the one already used in the passcode.
    m_client->Send(Token("drift", 1));
    ASSERT_TRUE(m_client->Saw("- User authentification passed -"));
    // No bell into a pipe.
    EXPECT_EQ(m_client->Output().find('\a'), std::string::npos);

    // A closed pipe quits as the Exit command does: the question is answered Yes.
    m_client->CloseInput();
    ASSERT_TRUE(m_client->Saw("Disconnect from KOV-SIM and quit KOV Login?"));
    EXPECT_EQ(m_client->Wait(), 0);
    EXPECT_TRUE(SimPassed());
    EXPECT_TRUE(m_client->Saw("- Disconnect Confirmation -"));
}

TEST_F(LoginTest, OnATerminalThePasscodeIsNotEchoedAndTheLogIsInColour) {
    StartClient(ConsoleClient::Io::TERMINAL);
    StartSim("login; expect login-resp; expect auth-req ok; expect disconnect-req");
    // Taken once, so that the text searched for in the output is exactly what was typed, even if
    // the token has moved on meanwhile.
    const std::string passcode = "1234" + Token("alice");
    LogIn("alice", passcode, true);
    ASSERT_TRUE(m_client->Saw("\033[34m- User authentification passed -\033[0m"));
    EXPECT_EQ(m_client->Output().find(passcode), std::string::npos) << m_client->Output();
    // The login is told by the bell, the terminal's notice.
    EXPECT_NE(m_client->Output().find('\a'), std::string::npos);

    // Ctrl+D on a terminal asks, and the user is there to answer.
    m_client->CloseInput();
    // The terminal turns the newline into "\r\n"; through pipes the same question has a plain
    // "\n".
    ASSERT_TRUE(m_client->Saw("Disconnect from KOV-SIM and quit KOV Login?\r\n[Yes/No] > "));
    m_client->Send("yes");
    EXPECT_EQ(m_client->Wait(), 0);
    EXPECT_TRUE(SimPassed());
}

TEST_F(LoginTest, SignalToEndDisconnectsBeforeTheClientEnds) {
    StartClient();
    StartSim("login; expect login-resp; expect auth-req ok; expect disconnect-req");
    LogIn("alice", "1234" + Token("alice"), true);
    ASSERT_TRUE(m_client->Saw("- User authentification passed -"));

    m_client->Signal(SIGTERM);
    ASSERT_TRUE(m_client->Saw("Disconnect from KOV-SIM and quit KOV Login?"));
    // The exit status follows the shell's convention for signals: with SIGTERM as 15 it is 143. No
    // answer to the question is sent here.
    EXPECT_EQ(m_client->Wait(), 128 + SIGTERM);
    EXPECT_TRUE(SimPassed());
    EXPECT_TRUE(m_client->Saw("- Disconnect Confirmation -"));
}

TEST_F(LoginTest, CtrlCAtThePasscodePromptEndsTheDialogAndGivesTheEchoBack) {
    StartClient(ConsoleClient::Io::TERMINAL);
    StartSim("login; expect login-resp; expect disconnect-req");
    // The steps of the login are written out because the test has to stop at the passcode prompt
    // with nothing typed.
    ASSERT_TRUE(m_client->Saw("[Yes/No] > "));
    m_client->Send("yes");
    ASSERT_TRUE(m_client->Saw("Login: > "));
    m_client->Send("alice");
    ASSERT_TRUE(m_client->Saw("Passcode: > "));
    // Shows that the echo was really off, without which finding it on at the end would prove
    // nothing.
    ASSERT_FALSE(m_client->TerminalEchoes());

    m_client->PressCtrlC();
    EXPECT_EQ(m_client->Wait(), 128 + SIGINT);
    EXPECT_TRUE(SimPassed());
    EXPECT_TRUE(m_client->TerminalEchoes());
}

TEST_F(LoginTest, SavedLogHasTheHeaderAndTheLinesSeen) {
    StartClient();
    const std::string path = m_dir.Path("saved.log");
    m_client->Send("save " + path);
    ASSERT_TRUE(m_client->Saw("(The log was saved to " + path + ".)"));
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    // Searching backwards from position 0 can match only at the very start, so the result is 0
    // just when the file begins with this header.
    EXPECT_EQ(text.str().rfind("#\r\n# Program   :\tMonitor\r\n# FileName  :\t" + path + "\r\n", 0),
              0u)
        << text.str();
    EXPECT_NE(text.str().find("\r\nListening for Login requests on port " +
                              std::to_string(m_nPort) + "\r\n"),
              std::string::npos)
        << text.str();
}

} // namespace
