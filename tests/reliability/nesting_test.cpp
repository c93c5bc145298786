// A router the client answers sends login requests as fast as it can, each with a new key: each
// would bring the question about the router's changed identity. One question comes; the rest are
// refused as busy, and the client stays up and answers as before.
#include "e2e/e2e_fixture.h"
#include "reliability/process_figures.h"
#include "support/router_datagram.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kRequests = 6000;
constexpr unsigned kQueueBytes = 64 * 1024;
constexpr uint8_t LOGIN_REQ = 0x40;
constexpr uint8_t LOGIN_RESP = 0x01;
constexpr uint8_t DISCONNECT_REQ = 0x07;
enum : int { CODE = 2, ROUTER_KEY = 7, ROUTER_NAME = 9, SERIAL = 10 };

size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// The router's side: a socket on loopback that sends login requests and counts the answers.
class RequestingRouter {
public:
    explicit RequestingRouter(unsigned clientPort) : m_random(20240612) {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        m_client.sin_family = AF_INET;
        m_client.sin_port = htons(static_cast<uint16_t>(clientPort));
        m_client.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~RequestingRouter() { ::close(m_fd); }
    RequestingRouter(const RequestingRouter&) = delete;
    RequestingRouter& operator=(const RequestingRouter&) = delete;

    // A login request under a key never seen before.
    void SendLoginRequest() {
        std::vector<unsigned char> key(64);
        for (unsigned char& b : key) {
            b = static_cast<unsigned char>(m_random());
        }
        key[0] |= 0x80;
        const RouterDatagram request = RouterDatagram(LOGIN_REQ)
                                           .Add(ROUTER_KEY, key)
                                           .Add(ROUTER_NAME, {'R', '1'})
                                           .Add(SERIAL, {'S', 'N', '1'});
        ::sendto(m_fd, request.Data(), static_cast<size_t>(request.Length()), 0,
                 reinterpret_cast<const sockaddr*>(&m_client), sizeof m_client);
    }

    // The client's datagrams that have come, by type; waits up to `timeoutMs` for the first.
    void Collect(int timeoutMs) {
        pollfd watched{m_fd, POLLIN, 0};
        while (::poll(&watched, 1, timeoutMs) == 1) {
            unsigned char buffer[2048];
            const ssize_t length = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (length >= 4) {
                ++m_received[buffer[0]];
                if (buffer[0] == DISCONNECT_REQ && length >= 17 && buffer[14] == CODE &&
                    buffer[16] == 11) {
                    ++m_busyRefusals;
                }
            }
            timeoutMs = 0;
        }
    }
    int Received(uint8_t type) const { return m_received[type]; }
    int BusyRefusals() const { return m_busyRefusals; }

private:
    int m_fd = -1;
    sockaddr_in m_client{};
    std::mt19937 m_random;
    int m_received[256] = {};
    int m_busyRefusals = 0;
};

class NestingTest : public E2eTest {
protected:
    // A client that dies under the requests fails the test instead of ending it with SIGPIPE.
    NestingTest() { std::signal(SIGPIPE, SIG_IGN); }

    // Reads what the client writes for a while, or it would wait on its full pipe.
    void ReadOutput(int milliseconds) { static_cast<void>(m_client->Saw("\x01", milliseconds)); }
};

TEST_F(NestingTest, LoginRequestsWithNewKeysBringOneQuestionAtATime) {
    StartClient();
    RequestingRouter router(m_nPort);
    router.SendLoginRequest();
    ASSERT_TRUE(m_client->Saw("An unknown router is requesting your authentication"));
    ASSERT_TRUE(m_client->Saw("[Yes/No] > "));
    m_client->Send("yes");
    router.Collect(10000);
    ASSERT_EQ(router.Received(LOGIN_RESP), 1) << "the router is not the session's peer";

    // The router asks again and again, each time under another key. A hang guard only: the
    // requests take a second or two.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (int n = 0; n < kRequests; ++n) {
        if (n % 16 == 0) {
            router.Collect(0);
            ReadOutput(5);
        }
        while (n % 16 == 0 && UdpQueueBytes(m_nPort) > kQueueBytes) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "the client stopped taking datagrams after " << n << " requests";
            router.Collect(0);
            ReadOutput(5);
        }
        router.SendLoginRequest();
    }
    while (UdpQueueBytes(m_nPort) > 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << "the client stopped taking datagrams";
        router.Collect(0);
        ReadOutput(100);
    }
    router.Collect(1000);

    // The one question up is answered; the client is the same as before.
    m_client->Send("no");
    m_client->Send("about");
    ASSERT_TRUE(m_client->Saw("Protocol version 1", 30000));
    m_client->Send("quit");
    EXPECT_EQ(m_client->Wait(30), 0) << "the client did not end as usual";
    EXPECT_EQ(Count(m_client->Output(), "Do you want to (re)authenticate and trust this router?"),
              2u);
    EXPECT_EQ(Count(m_client->Output(), "The public encryption key changed."), 1u);
    EXPECT_GE(router.BusyRefusals(), kRequests / 2);
    EXPECT_EQ(router.Received(LOGIN_RESP), 1);
}

} // namespace
