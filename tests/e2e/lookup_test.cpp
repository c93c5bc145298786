// The central site given by name, looked up while the client goes on. The test's name server,
// preloaded into the client, answers only once the test opens its gate: while it waits, the
// prompt and the datagrams are served as ever, and one that never answers is given up.
#include "e2e/e2e_fixture.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// An environment variable set while it lives, for the processes started meanwhile.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

class LookupTest : public E2eTest {
protected:
    void StartClientWithSlowNameServer(const std::vector<std::string>& arguments = {}) {
        std::ofstream(m_dir.Path("KELDO.INI"))
            << "[KOV]\nPrxPort=" << m_nPort << "\nCentralSite=gate.kov.test\n";
        m_gate = m_dir.Path("resolver.gate");
        ScopedEnv preload("LD_PRELOAD", KOV_SLOW_RESOLVER);
        ScopedEnv gate("KOV_RESOLVER_GATE", m_gate);
        // A sanitized client would refuse a library preloaded before its runtime.
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        ScopedEnv asan("ASAN_OPTIONS",
                       std::string(sanitizer ? sanitizer : "") + ":verify_asan_link_order=0");
        StartClient(ConsoleClient::Io::PIPES, arguments);
    }
    void OpenGate() { std::ofstream(m_gate).flush(); }
    void LoginWithTheCommand() {
        m_client->Send("login");
        ASSERT_TRUE(m_client->Saw("Login: > "));
        m_client->Send("bob");
        ASSERT_TRUE(m_client->Saw("Passcode: > "));
        m_client->Send("secret");
    }
    // A poll from a stranger: the client logs it as not the session's.
    void StrangerSendsAPoll() {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(m_nPort));
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        const unsigned char poll[] = {0x46, 1, 1, 1};
        ::sendto(fd, poll, sizeof poll, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        ::close(fd);
    }

    std::string m_gate;
};

TEST_F(LookupTest, ASlowNameServerHoldsUpNeitherThePromptNorTheDatagrams) {
    StartClientWithSlowNameServer();
    LoginWithTheCommand();
    ASSERT_TRUE(m_client->Saw("kovlogin> "));
    m_client->Send("about");
    const bool promptServed = m_client->Saw("Protocol version 1");
    StrangerSendsAPoll();
    const bool datagramServed =
        m_client->Saw("Error: State/Address/Message violation in received message.");
    OpenGate();
    EXPECT_TRUE(promptServed);
    EXPECT_TRUE(datagramServed);
    ASSERT_TRUE(m_client->Saw("Initiate Login - Send Login Request -"));
    m_client->Send("quit");
    EXPECT_EQ(m_client->Wait(), 0);
}

TEST_F(LookupTest, ANameServerThatNeverAnswersIsGivenUp) {
    StartClientWithSlowNameServer({"--tick-ms", "100"});
    LoginWithTheCommand();
    ASSERT_TRUE(m_client->Saw("Error: Central site \"gate.kov.test\" not found: "
                              "Non-Authoritative Host not found, or SERVERFAIL."));
    m_client->Send("quit");
    EXPECT_EQ(m_client->Wait(), 0);
}

} // namespace
