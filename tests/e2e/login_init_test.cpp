// A login the user starts (login-init). The client sends it to the central site at the client's
// own port number, which it has bound on every address, so the simulator cannot share a machine
// with it: here each runs in a network namespace of its own, linked by a veth pair. Skipped where
// namespaces cannot be made (not root, no iproute2).
#include "e2e/e2e_fixture.h"

#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <unistd.h>

namespace {

constexpr const char* kClientAddress = "10.77.0.1";
constexpr const char* kRouterAddress = "10.77.0.2";

bool Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Two hosts, the client's and the router's, with one link between them; gone with the object.
class TwoHosts {
public:
    TwoHosts()
        : m_strClient("kov-client-" + std::to_string(::getpid())),
          m_strRouter("kov-router-" + std::to_string(::getpid())) {
        const std::string link = "kovc" + std::to_string(::getpid());
        const std::string peer = "kovr" + std::to_string(::getpid());
        m_bReady = Run("ip netns add " + m_strClient) && Run("ip netns add " + m_strRouter) &&
                   Run("ip link add " + link + " type veth peer name " + peer) &&
                   Run("ip link set " + link + " netns " + m_strClient) &&
                   Run("ip link set " + peer + " netns " + m_strRouter) &&
                   Run(In(m_strClient) + "ip addr add " + kClientAddress + "/30 dev " + link) &&
                   Run(In(m_strRouter) + "ip addr add " + kRouterAddress + "/30 dev " + peer) &&
                   Run(In(m_strClient) + "ip link set " + link + " up") &&
                   Run(In(m_strRouter) + "ip link set " + peer + " up");
    }
    ~TwoHosts() {
        // The veth pair goes with the namespaces.
        Run("ip netns del " + m_strClient);
        Run("ip netns del " + m_strRouter);
    }
    bool Ready() const { return m_bReady; }
    const std::string& Client() const { return m_strClient; }
    const std::string& Router() const { return m_strRouter; }

private:
    static std::string In(const std::string& host) { return "ip netns exec " + host + " "; }

    std::string m_strClient;
    std::string m_strRouter;
    bool m_bReady = false;
};

// While it lives, processes this test starts are born in the host's network namespace.
class OnHost {
public:
    explicit OnHost(const std::string& host)
        : m_nOwn(::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC)) {
        int target = ::open(("/var/run/netns/" + host).c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(::setns(target, CLONE_NEWNET), 0) << host;
        ::close(target);
    }
    ~OnHost() {
        EXPECT_EQ(::setns(m_nOwn, CLONE_NEWNET), 0);
        ::close(m_nOwn);
    }
    OnHost(const OnHost&) = delete;
    OnHost& operator=(const OnHost&) = delete;

private:
    int m_nOwn;
};

class LoginInitTest : public E2eTest {};

TEST_F(LoginInitTest, UserStartsTheLoginAndTheCredentialsGoOutWithoutASecondPrompt) {
    TwoHosts hosts;
    if (!hosts.Ready()) {
        GTEST_SKIP() << "no network namespaces here (they need root and iproute2)";
    }
    // Alone on its host, the client listens on the usual port.
    m_nPort = 5656;
    std::ofstream(m_dir.Path("KELDO.INI"))
        << "[KOV]\nPrxPort=5656\nCentralSite=" << kRouterAddress << "\n";
    {
        OnHost on(hosts.Client());
        StartClient();
    }
    {
        // The simulator takes the last --bind and --client it is given.
        OnHost on(hosts.Router());
        StartSim("expect login-init; expect login-resp; expect auth-req ok; expect disconnect-req",
                 {"--bind", std::string(kRouterAddress) + ":5656", "--client",
                  std::string(kClientAddress) + ":5656"});
    }
    m_client->Send("login");
    ASSERT_TRUE(m_client->Saw("=== Login to central site \"10.77.0.2\" ==="));
    ASSERT_TRUE(m_client->Saw("Login: > "));
    m_client->Send("alice");
    ASSERT_TRUE(m_client->Saw("Passcode: > "));
    m_client->Send("1234" + Token("alice"));
    ASSERT_TRUE(m_client->Saw("Initiate Login - Send Login Request -"));

    ASSERT_TRUE(m_client->Saw("Login request from 10.77.0.2, Port 5656"));
    ASSERT_TRUE(m_client->Saw("[Yes/No] > "));
    m_client->Send("yes");
    ASSERT_TRUE(m_client->Saw("Device authentication passed"));
    ASSERT_TRUE(m_client->Saw("- User authentification passed -"));
    // The credentials typed before the request were sent; nothing asked for them again.
    const std::string& output = m_client->Output();
    EXPECT_EQ(output.find("Login: > "), output.rfind("Login: > ")) << output;

    m_client->Send("disconnect");
    ASSERT_TRUE(m_client->Saw("- Disconnect Confirmation -"));
    EXPECT_TRUE(SimPassed());
    m_client->Send("quit");
    EXPECT_EQ(m_client->Wait(), 0);
    m_sim.reset();
}

} // namespace
