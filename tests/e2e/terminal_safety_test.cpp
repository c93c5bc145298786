// The terminal front end as an attacker and a clumsy user try it, on a pseudo-terminal whose
// screen is rebuilt from what the client wrote: router texts full of escape sequences and line
// breaks, secrets typed while a box comes up or typed ahead, the router's PIN with a stray
// datagram during its display, control characters and an endless line typed, a paused terminal,
// boxes offered any line, and the user's wish for no colour.
#include "e2e/e2e_fixture.h"
#include "e2e/screen.h"
#include "reliability/process_figures.h"

#include <arpa/inet.h>
#include <chrono>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// The pseudo-terminal's size, as ConsoleClient makes it.
constexpr int kRows = 50;
constexpr int kColumns = 160;

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string ScreenOf(const std::string& output) {
    Screen screen(kRows, kColumns);
    screen.Feed(output);
    return screen.Text();
}

// Datagrams that do not decode: each one makes the client log a few lines.
void SendJunk(unsigned port, int count) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    const char junk[] = "junk";
    for (int i = 0; i < count; ++i) {
        ::sendto(fd, junk, sizeof junk, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    ::close(fd);
}

class TerminalSafetyTest : public E2eTest {
protected:
    bool ClientTookItsDatagrams() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (UdpQueueBytes(m_nPort) != 0) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // The login dialog's passcode prompt of a login the simulator started.
    void UpToThePasscode(const std::string& user) {
        ASSERT_TRUE(m_client->Saw("[Yes/No] > "));
        m_client->Send("yes");
        ASSERT_TRUE(m_client->Saw("Login: > "));
        m_client->Send(user);
        ASSERT_TRUE(m_client->Saw("Passcode: > "));
    }
};

TEST_F(TerminalSafetyTest, RouterTextsCannotMoveTheCursorEraseOrFakeLines) {
    // The name climbs three lines and erases the screen below: the heading of the warning, in the
    // box, and the log lines above its own. The info fakes an answered question on a line of its
    // own; the serial number erases its line.
    const std::string name = "\033[3A\033[J";
    const std::string serial = "S\033[2K";
    const std::string info = "x\r\n[Yes/No] > yes";
    StartClient(ConsoleClient::Io::TERMINAL);
    StartSim("login; expect login-resp", {"--name", name, "--serial", serial, "--info", info});
    ASSERT_TRUE(m_client->Saw("[Yes/No] > "));
    m_client->Drain(200);

    // The screen, tabs expanded: each field on the line of its label, in its visible form.
    const std::string screen = ScreenOf(m_client->Output());
    EXPECT_NE(screen.find("An unknown router is requesting your authentication information."),
              std::string::npos)
        << screen;
    for (const auto& [label, shown] :
         {std::pair{"\nRouter ", ": \\x1b[3A\\x1b[J"}, std::pair{"\nName ", ": \\x1b[3A\\x1b[J"},
          std::pair{"\nSerial# ", ": S\\x1b[2K"},
          std::pair{"\nInfo ", ": x\\x0d\\x0a[Yes/No] > yes"}}) {
        const size_t at = screen.find(label);
        ASSERT_NE(at, std::string::npos) << label << screen;
        const std::string line = screen.substr(at + 1, screen.find('\n', at + 1) - at - 1);
        EXPECT_TRUE(line.ends_with(shown)) << line;
    }
    EXPECT_EQ(screen.find("\n[Yes/No] > yes"), std::string::npos) << screen;

    m_client->Send("yes");
    ASSERT_TRUE(m_client->Saw("=== Login to central site \"\\x1b[3A\\x1b[J\" ==="));
    ASSERT_TRUE(m_client->Saw("Login: > "));
    ASSERT_TRUE(SimPassed());
    m_client->Send(".cancel");
    ASSERT_TRUE(m_client->Saw("kovlogin> "));

    // The saved log holds the same visible text, and the line breaks of its own layout only.
    const std::string saved = m_dir.Path("monitor.log");
    m_client->Send("save " + saved);
    ASSERT_TRUE(m_client->Saw("(The log was saved to "));
    const std::string log = ReadFile(saved);
    EXPECT_EQ(log.find('\033'), std::string::npos) << log;
    EXPECT_NE(log.find("Router\t\t: \\x1b[3A\\x1b[J\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Info\t\t: x\\x0d\\x0a[Yes/No] > yes\r\n"), std::string::npos) << log;
    for (size_t at = log.find('\r'); at != std::string::npos; at = log.find('\r', at + 1)) {
        ASSERT_EQ(log[at + 1], '\n') << "a carriage return of its own at " << at;
    }
    // The trusted router list keeps the router as it presented itself.
    EXPECT_NE(ReadFile(m_dir.Path("KELDO.INI")).find(name), std::string::npos);
}

TEST_F(TerminalSafetyTest, BoxDuringThePasscodeKeepsTheEchoOffAndGetsNothingOfThePasscode) {
    StartClient(ConsoleClient::Io::TERMINAL);
    StartSimByHand();
    m_sim->Command("login");
    UpToThePasscode("alice");
    ASSERT_FALSE(m_client->TerminalEchoes());
    // Half the passcode typed when the router's error indication brings up a box.
    m_client->Type("qzpw");
    m_sim->Command("error 7");
    ASSERT_TRUE(m_client->Saw("Authentication procedure timed out"));
    ASSERT_TRUE(m_client->Saw("[OK] > "));
    EXPECT_FALSE(m_client->TerminalEchoes());
    // The user goes on typing the passcode: it is neither shown nor the box's answer.
    m_client->Send("vmkx");
    ASSERT_TRUE(m_client->Saw("[OK] > "));
    EXPECT_EQ(m_client->Output().find("vmkx"), std::string::npos) << m_client->Output();
    EXPECT_EQ(m_client->Output().find("qzpw"), std::string::npos) << m_client->Output();
    m_client->Send("");
    ASSERT_TRUE(m_client->Saw("(The login dialog was closed.)"));
    ASSERT_TRUE(m_client->Saw("kovlogin> "));
    EXPECT_TRUE(m_client->TerminalEchoes());
}

TEST_F(TerminalSafetyTest, InputTypedAheadOfThePasscodePromptIsNotTakenAsThePasscode) {
    StartClient(ConsoleClient::Io::TERMINAL);
    StartSim("login; expect login-resp; expect auth-req ok");
    ASSERT_TRUE(m_client->Saw("[Yes/No] > "));
    m_client->Send("yes");
    ASSERT_TRUE(m_client->Saw("Login: > "));
    // The name and, before its prompt is there, a passcode.
    m_client->Type("alice\r12340000\r");
    ASSERT_TRUE(m_client->Saw("Passcode: > "));
    m_client->Drain(300);
    EXPECT_TRUE(m_client->NotSeen("User name\t: alice"));
    m_client->Send("1234" + Token("alice"));
    ASSERT_TRUE(m_client->Saw("- User authentification passed -"));
    EXPECT_TRUE(SimPassed());
}

TEST_F(TerminalSafetyTest, RoutersPinLeavesTheScreenThoughALineWasPrintedDuringItsDisplay) {
    // The display's ten seconds last one at this tick.
    StartClient(ConsoleClient::Io::TERMINAL, {"--tick-ms", "100"});
    StartSim("login; expect login-resp; expect auth-req ok; expect newpin-req ok; "
             "expect auth-req ok");
    LogIn("pinserver", "4444" + Token("pinserver"), true);
    ASSERT_TRUE(m_client->Saw("[Show your new PIN for 10 s] > "));
    m_client->Send("");
    ASSERT_TRUE(m_client->Saw("Your new PIN is: "));
    // A stray datagram: log lines while the PIN is on the screen.
    SendJunk(m_nPort, 1);
    ASSERT_TRUE(m_client->Saw("Can't decode received message"));
    const std::string& output = m_client->Output();
    const size_t at = output.rfind("Your new PIN is: ") + 17;
    const std::string pin = output.substr(at, output.find_first_not_of("0123456789", at) - at);
    ASSERT_GE(pin.size(), 4u) << output;

    ASSERT_TRUE(m_client->Saw("(The PIN display has ended.)"));
    const std::string screen = ScreenOf(m_client->Output());
    EXPECT_EQ(screen.find(pin), std::string::npos) << screen;

    ASSERT_TRUE(m_client->Saw("Passcode: > "));
    m_client->Send(pin + Token("pinserver"));
    ASSERT_TRUE(m_client->Saw("- User authentification passed -"));
    EXPECT_TRUE(SimPassed());
}

TEST_F(TerminalSafetyTest, ControlCharactersInAUserNameAreRefusedAndTheHistoryKeepsWorking) {
    StartClient();
    StartSim("login; expect login-resp; expect auth-req ok");
    ASSERT_TRUE(m_client->Saw("[Yes/No] > "));
    m_client->Send("yes");
    for (const std::string& name : {std::string("bob\0evil", 8), std::string("bo\rb")}) {
        ASSERT_TRUE(m_client->Saw("Login: > "));
        m_client->Send(name);
        ASSERT_TRUE(m_client->Saw("Passcode: > "));
        m_client->Send("1234" + Token("alice"));
        ASSERT_TRUE(m_client->Saw(
            "--- Error ---\nUsername contains control characters.\nRe-enter Username."));
        ASSERT_TRUE(m_client->Saw("[OK] > "));
        m_client->Send("");
    }
    ASSERT_TRUE(m_client->Saw("Login: > "));
    m_client->Send("alice");
    ASSERT_TRUE(m_client->Saw("Passcode: > "));
    m_client->Send("1234" + Token("alice"));
    ASSERT_TRUE(m_client->Saw("- User authentification passed -"));
    EXPECT_TRUE(SimPassed());
    EXPECT_NE(ReadFile(m_dir.Path("KELDO.INI")).find("=alice"), std::string::npos)
        << ReadFile(m_dir.Path("KELDO.INI"));
}

TEST_F(TerminalSafetyTest, AnOverlongLineIsRefusedAndTheNextOneServed) {
    StartClient();
    // Sixteen megabytes without a line break, then the line break.
    const std::string chunk(1 << 20, 'x');
    for (int i = 0; i < 16; ++i) {
        m_client->Type(chunk);
    }
    m_client->Send("");
    ASSERT_TRUE(m_client->Saw("The line was too long (more than 4096 bytes) and is ignored."));
    m_client->Send("about");
    ASSERT_TRUE(m_client->Saw("KOV Login"));
    EXPECT_TRUE(m_client->NotSeen("xxxxxxxx"));
}

TEST_F(TerminalSafetyTest, PausedTerminalDoesNotStopTheClientAnsweringTheRouter) {
    StartClient(ConsoleClient::Io::TERMINAL);
    StartSimByHand();
    m_sim->Command("login");
    UpToThePasscode("alice");
    m_client->Send("1234" + Token("alice"));
    ASSERT_TRUE(m_client->Saw("- User authentification passed -"));
    ASSERT_TRUE(m_client->Saw("kovlogin> "));

    // Ctrl+S: the terminal takes no more output. Meanwhile log output piles up far beyond what
    // any buffer keeps, and the router polls.
    m_client->Type("\x13");
    m_client->Drain(200);
    // Each burst is taken in before the next: a full receive queue would drop the router's poll
    // as well, and a slow machine (valgrind) would then wait for a poll that never came.
    for (int i = 0; i < 30; ++i) {
        SendJunk(m_nPort, 100);
        ASSERT_TRUE(ClientTookItsDatagrams()) << UdpQueueBytes(m_nPort) << " bytes still queued";
    }
    m_sim->Command("poll");
    EXPECT_TRUE(SimSaid("decide poll answered", 30));

    // Ctrl+Q: the output comes, the oldest of the log dropped and said so, and the client is
    // all there.
    m_client->Type("\x11");
    ASSERT_TRUE(m_client->Saw("lines of the log were dropped ...]"));
    m_client->Send("disconnect");
    ASSERT_TRUE(m_client->Saw("- Disconnect Confirmation -"));
}

TEST_F(TerminalSafetyTest, BoxTakesOnlyItsChoicesAndNoLineTypedBeforeItCame) {
    StartClient(ConsoleClient::Io::TERMINAL);
    StartSim("login; expect login-resp; expect auth-req ok; expect disconnect-req");
    LogIn("alice", "1234" + Token("alice"), true);
    ASSERT_TRUE(m_client->Saw("- User authentification passed -"));
    ASSERT_TRUE(m_client->Saw("kovlogin> "));

    // The question's answer typed with the command, before the question was there.
    m_client->Type("quit\ryes\r");
    ASSERT_TRUE(m_client->Saw("Disconnect from KOV-SIM and quit KOV Login?"));
    ASSERT_TRUE(m_client->Saw("[Yes/No] > "));
    m_client->Drain(300);
    EXPECT_TRUE(m_client->NotSeen("Execute manual disconnect"));
    // Any other line than its choices asks again.
    m_client->Send("sure");
    ASSERT_TRUE(m_client->Saw("Answer yes or no.\r\n[Yes/No] > "));
    m_client->Send("no");
    ASSERT_TRUE(m_client->Saw("kovlogin> "));

    // An OK box takes OK or an empty line, nothing else.
    m_client->Send("save /nonexistent-folder/monitor.log");
    ASSERT_TRUE(m_client->Saw("[OK] > "));
    m_client->Send("login");
    ASSERT_TRUE(m_client->Saw("Press Enter for OK.\r\n[OK] > "));
    m_client->Send("ok");
    ASSERT_TRUE(m_client->Saw("kovlogin> "));
    EXPECT_TRUE(m_client->NotSeen("==="));
}

TEST_F(TerminalSafetyTest, NoColourWhenNoColorIsSetOrTheTerminalIsDumb) {
    for (const char* setting : {"NO_COLOR=1", "TERM=dumb"}) {
        SCOPED_TRACE(setting);
        StartClient(ConsoleClient::Io::TERMINAL, {}, {setting});
        // A red line and a box.
        m_client->Send("save /nonexistent-folder/monitor.log");
        ASSERT_TRUE(m_client->Saw("Error: /nonexistent-folder/monitor.log"));
        ASSERT_TRUE(m_client->Saw("[OK] > "));
        EXPECT_EQ(m_client->Output().find("\033["), std::string::npos) << m_client->Output();
        m_client->Send("");
        m_client->Send("quit");
        EXPECT_EQ(m_client->Wait(), 0);
    }
}

} // namespace
