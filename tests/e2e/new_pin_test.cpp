// The three new PIN procedures end to end: a PIN the user chooses under the router's rules, a PIN
// the router makes and shows for 10 seconds (of a shortened tick here), and the user's choice
// between the two.
#include "e2e/e2e_fixture.h"

#include <chrono>

namespace {

class NewPinTest : public E2eTest {
protected:
    void EnterPinTwice(const std::string& pin) {
        ASSERT_TRUE(m_client->Saw("New PIN: > "));
        m_client->Send(pin);
        ASSERT_TRUE(m_client->Saw("Re-enter the new PIN: > "));
        m_client->Send(pin);
    }
    // The router took the new PIN: the next login is with it and the token's code.
    void LogInWithNewPin(const std::string& user, const std::string& pin) {
        ASSERT_TRUE(m_client->Saw("New PIN accepted - goto AUTH_USER_NPIN state"));
        ASSERT_TRUE(m_client->Saw("=== Login with the new PIN ==="));
        // The user name is the one of this login and cannot be changed.
        ASSERT_TRUE(m_client->Saw("Passcode: > "));
        m_client->Send(pin + Token(user));
        ASSERT_TRUE(m_client->Saw("- User authentification passed -"));
    }
};

TEST_F(NewPinTest, UserChoosesAPinUnderTheRulesAndLogsInWithIt) {
    StartClient();
    StartSim("login; expect login-resp; expect auth-req ok; expect newpin-req ok; "
             "expect auth-req ok");
    LogIn("pinuser", "3333" + Token("pinuser"), true);
    ASSERT_TRUE(m_client->Saw("New pin user mode"));
    ASSERT_TRUE(m_client->Saw("=== Enter the new PIN ===\nEnter your new PIN, containig 4 to 8 "
                              "digits. The PIN cannot begin with zero."));
    ASSERT_TRUE(m_client->Saw("New PIN: > "));
    m_client->Send("0246");
    ASSERT_TRUE(m_client->Saw("Only digits, and the first may not be 0.\nNew PIN: > "));
    m_client->Send("97531");
    ASSERT_TRUE(m_client->Saw("Re-enter the new PIN: > "));
    m_client->Send("97530");
    ASSERT_TRUE(m_client->Saw("Error\t\t: PIN != re-entered PIN"));
    ASSERT_TRUE(m_client->Saw("The PIN numbers you entered are different. Try again.\n[OK] > "));
    m_client->Send("");
    EnterPinTwice("97531");
    LogInWithNewPin("pinuser", "97531");
    EXPECT_TRUE(SimPassed());
    // Only the mask of the PIN reaches the log.
    EXPECT_NE(m_client->Output().find("Ent. PIN\t: ********"), std::string::npos);
    EXPECT_EQ(m_client->Output().find("97531"), std::string::npos) << m_client->Output();
}

TEST_F(NewPinTest, RouterMadePinIsShownForItsTenTicksThenUsed) {
    // A tick of a tenth of a second: the display's ten seconds last one.
    StartClient(ConsoleClient::Io::PIPES, {"--tick-ms", "100"});
    StartSim("login; expect login-resp; expect auth-req ok; expect newpin-req ok; "
             "expect auth-req ok");
    LogIn("pinserver", "4444" + Token("pinserver"), true);
    ASSERT_TRUE(m_client->Saw("New pin server mode"));
    ASSERT_TRUE(m_client->Saw("=== Newly assigned PIN ===\nAlways protect your PIN!"));
    ASSERT_TRUE(m_client->Saw("[Show your new PIN for 10 s] > "));
    const auto asked = std::chrono::steady_clock::now();
    m_client->Send("");
    ASSERT_TRUE(m_client->Saw("Your new PIN is: "));
    ASSERT_TRUE(m_client->Saw("\n"));
    const std::string& output = m_client->Output();
    const size_t at = output.rfind("Your new PIN is: ") + 17;
    const std::string pin = output.substr(at, output.find('\n', at) - at);
    ASSERT_GE(pin.size(), 4u);

    // At the usual tick this would take ten seconds.
    ASSERT_TRUE(m_client->Saw("(The PIN display has ended.)", 6000));
    // Not before the bar's hundred ticks: timed from before the client could start the display.
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1000));

    LogInWithNewPin("pinserver", pin);
    EXPECT_TRUE(SimPassed());
}

TEST_F(NewPinTest, UserSelectsToEnterThePinManually) {
    StartClient();
    StartSim("login; expect login-resp; expect auth-req ok; expect newpin-req ok; "
             "expect auth-req ok");
    LogIn("pinselect", "5555" + Token("pinselect"), true);
    ASSERT_TRUE(m_client->Saw("New pin server/user mode"));
    ASSERT_TRUE(m_client->Saw("=== Create your new PIN ==="));
    // Entering it manually is preselected.
    ASSERT_TRUE(m_client->Saw("Choice (1 or 2): [2] > "));
    m_client->Send("");
    EnterPinTwice("2468");
    LogInWithNewPin("pinselect", "2468");
    EXPECT_TRUE(SimPassed());
}

} // namespace
