// A flood of hostile datagrams at the client's port while a login runs: random bytes, truncated
// and over-long attributes, wrong types, valid-looking messages from another port and from
// 127.0.0.2, stale digests. The login must complete as usual, the client must stay up with a
// bounded log and flat memory, and the test prints how fast the client got through the flood.
#include "e2e/e2e_fixture.h"
#include "reliability/process_figures.h"
#include "support/router_datagram.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kDatagrams = 150000;
// Sent between the router's login request and the user's passcode.
constexpr int kDuringLogin = 100000;
// A hang guard only: the flood takes a few seconds on an idle machine.
constexpr auto kFloodGuard = std::chrono::minutes(4);
// The kernel's queue for the client's socket is kept below this, so that the datagrams reach
// the client instead of being dropped by the kernel.
constexpr unsigned kQueueBytes = 96 * 1024;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOV_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(KOV_ADDRESS_SANITIZER)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Router message types and attribute tags, as the router writes them.
enum : uint8_t { LOGIN_REQ = 0x40, CHECK_REQ, AUTH_CON, NEWPIN_CON, NEXTCODE_CON, SESSION_CHECK };
enum : uint8_t { POLL_REQ = 0x46, DISCONNECT_CON, ERROR_IND };
enum : int { CODE = 2, PIN = 3, CHALLENGE = 4, SESSION_TAG = 5, ROUTER_KEY = 7, ROUTER_NAME = 9 };
enum : int { SERIAL = 10, SIGNED_CHALLENGE = 16 };

int BoundSocket(const char* address) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, address, &local.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One hostile datagram of the kind `n` picks.
std::vector<unsigned char> Hostile(unsigned n, std::mt19937& random) {
    auto bytes = [&](size_t count) {
        std::vector<unsigned char> out(count);
        for (unsigned char& b : out)
            b = static_cast<unsigned char>(random());
        return out;
    };
    const unsigned char staleKey[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t type =
        static_cast<uint8_t>(LOGIN_REQ + 1 + random() % 8); // never a login request
    switch (n % 8) {
    case 0: { // random bytes of any length; a login request is sent on purpose only (below)
        std::vector<unsigned char> out = bytes(random() % 1100);
        if (!out.empty() && out[0] == LOGIN_REQ)
            out[0] = 0;
        return out;
    }
    case 1: // a wrong type with a body that looks right
        return RouterDatagram(
                   static_cast<uint8_t>(random() % 2 ? random() % 0x40 : 0x49 + random() % 0xb7))
            .Add(SESSION_TAG, bytes(8))
            .Add(CODE, {0})
            .Bytes();
    case 2: // an attribute that runs past the end
        return RouterDatagram(type).Add(CODE, {0}).Raw({ROUTER_NAME, 200, 'x', 'y'}).Bytes();
    case 3: // over-long values, in both length forms, and unknown tags
        return RouterDatagram(type)
            .Add(ROUTER_NAME, bytes(70 + random() % 300))
            .Add(PIN, bytes(11 + random() % 40))
            .Add(40 + random() % 200, bytes(random() % 600))
            .Raw({SERIAL, 0xff})
            .Bytes();
    case 4: // a digest made with a key that is not the session's
        return RouterDatagram(type)
            .Add(SESSION_TAG, bytes(8))
            .Add(CODE, {0})
            .Digest(staleKey)
            .Bytes();
    case 5: // a signed challenge that opens to nothing
        return RouterDatagram(CHECK_REQ).Add(SIGNED_CHALLENGE, bytes(64)).Bytes();
    default: // well-formed messages of every kind, to be refused for their sender
        return RouterDatagram(type)
            .Add(SESSION_TAG, bytes(8))
            .Add(CHALLENGE, bytes(8))
            .Add(CODE, {static_cast<unsigned char>(random() % 8)})
            .Bytes();
    }
}

// A login request from 127.0.0.2, sent only while the session is busy: it must be refused.
std::vector<unsigned char> ForeignLoginRequest(std::mt19937& random) {
    std::vector<unsigned char> key(64);
    for (unsigned char& b : key)
        b = static_cast<unsigned char>(random());
    return RouterDatagram(LOGIN_REQ)
        .Add(ROUTER_KEY, key)
        .Add(ROUTER_NAME, {'i', 'm', 'p', 'o', 's', 't', 'o', 'r'})
        .Add(SERIAL, {'6', '6', '6'})
        .Bytes();
}

struct FloodFigures {
    std::atomic<int> sent = 0;
    double seconds = 0;
    long rssAfterWarmUpKb = 0;
    long rssAtEndKb = 0;
    long peakKb = 0;
    std::atomic<bool> finished = false; // set last: the figures above are complete then
};

class FloodTest : public E2eTest {
protected:
    // Sends the flood from two sockets, 127.0.0.1 (another port than the router's) and
    // 127.0.0.2, pacing itself by the client's receive queue.
    void Flood(pid_t client, FloodFigures* figures) {
        const int local = BoundSocket("127.0.0.1");
        const int foreign = BoundSocket("127.0.0.2");
        if (local < 0 || foreign < 0) {
            ADD_FAILURE() << "no socket on 127.0.0.1 and 127.0.0.2";
            return;
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(m_nPort));
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        std::mt19937 random(20240611);
        const auto start = std::chrono::steady_clock::now();
        const auto deadline = start + kFloodGuard;
        for (int n = 0; n < kDatagrams; ++n) {
            while (n % 16 == 0 && UdpQueueBytes(m_nPort) > kQueueBytes) {
                if (std::chrono::steady_clock::now() > deadline || m_bStop)
                    return;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            const bool busy = m_bAuthenticated && n % 97 == 0;
            std::vector<unsigned char> datagram =
                busy ? ForeignLoginRequest(random) : Hostile(static_cast<unsigned>(n), random);
            const int from = busy || n % 3 == 0 ? foreign : local;
            ::sendto(from, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
                     sizeof to);
            figures->sent = n + 1;
            if (n + 1 == kDatagrams / 5)
                figures->rssAfterWarmUpKb = ProcessMemoryKb(client, "VmRSS");
        }
        figures->seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        figures->rssAtEndKb = ProcessMemoryKb(client, "VmRSS");
        figures->peakKb = ProcessMemoryKb(client, "VmHWM");
        figures->finished = true;
        ::close(local);
        ::close(foreign);
    }

    // Reads the client's output, or it would wait on its full pipe, as long as `more` holds.
    void ReadOutputWhile(const std::function<bool()>& more) {
        const auto deadline = std::chrono::steady_clock::now() + kFloodGuard;
        while (more() && std::chrono::steady_clock::now() < deadline)
            static_cast<void>(m_client->Saw("- Message ignored -", 100));
    }

    std::atomic<bool> m_bAuthenticated{false};
    std::atomic<bool> m_bStop{false};
};

size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

TEST_F(FloodTest, ALoginCompletesThroughAFloodOfHostileDatagrams) {
    const std::string passcode = "1234" + Token("alice");
    StartClient();
    const pid_t client = ChildProcess("kovlogin");
    ASSERT_GT(client, 0);
    StartSim("login; expect login-resp; expect auth-req ok; check; expect session-proof; poll; "
             "expect poll-ack; expect disconnect-req code 0",
             {"--expect-timeout", "120"});

    FloodFigures figures;
    std::thread flood([&] { Flood(client, &figures); });
    struct Join {
        std::thread& thread;
        std::atomic<bool>& stop;
        ~Join() {
            stop = true;
            thread.join();
        }
    } join{flood, m_bStop};

    // The user takes a while at each prompt: most of the flood comes while the login runs.
    ASSERT_TRUE(m_client->Saw("An unknown router is requesting your authentication"));
    ASSERT_TRUE(m_client->Saw("[Yes/No] > "));
    m_client->Send("yes");
    ASSERT_TRUE(m_client->Saw("Check request\t: Device authentication passed", 30000));
    ASSERT_TRUE(m_client->Saw("Login: > ", 30000));
    ReadOutputWhile([&] { return figures.sent < kDuringLogin / 2 && !figures.finished; });
    m_client->Send("alice");
    ASSERT_TRUE(m_client->Saw("Passcode: > ", 30000));
    ReadOutputWhile([&] { return figures.sent < kDuringLogin && !figures.finished; });
    m_client->Send(passcode);
    ASSERT_TRUE(m_client->Saw("- User authentification passed -", 30000));
    m_bAuthenticated = true;
    const int sentAtLogin = figures.sent;
    EXPECT_GE(sentAtLogin, kDuringLogin);
    EXPECT_LT(sentAtLogin, kDatagrams) << "the flood was over before the login";
    ReadOutputWhile([&] { return !figures.finished; });
    ASSERT_TRUE(figures.finished) << "the flood did not end within " << kFloodGuard.count()
                                  << " minutes; " << figures.sent << " datagrams went out";
    while (m_client->Saw("- Message ignored -", 2000)) {
    }

    m_client->Send("disconnect");
    ASSERT_TRUE(m_client->Saw("- Disconnect Confirmation -", 30000));
    EXPECT_TRUE(SimPassed());

    // The monitor log keeps its last entries only: the saved file stays small.
    const std::string saved = m_dir.Path("flood.log");
    m_client->Send("save " + saved);
    ASSERT_TRUE(m_client->Saw("(The log was saved to " + saved + ".)"));
    std::ifstream file(saved, std::ios::binary | std::ios::ate);
    const auto savedBytes = static_cast<long>(file.tellg());
    EXPECT_LT(savedBytes, 200 * 1024);

    m_client->Send("quit");
    EXPECT_EQ(m_client->Wait(), 0);
    EXPECT_EQ(Count(m_client->Output(), "Login request from 127.0.0.2"), 0u);
    EXPECT_EQ(Count(m_client->Output(), "imposter"), 0u);

    const size_t handled = Count(m_client->Output(), "- Message ignored -");
    EXPECT_GE(handled, static_cast<size_t>(kDuringLogin));
    std::printf("flood: %d datagrams sent in %.1f s (the login was through after %d), %zu handled "
                "and ignored by the client "
                "(%.0f a second); client memory %ld kB after a fifth of the flood, %ld kB at its "
                "end, peak %ld kB; saved log %ld bytes\n",
                figures.sent.load(), figures.seconds, sentAtLogin, handled,
                handled / figures.seconds, figures.rssAfterWarmUpKb, figures.rssAtEndKb,
                figures.peakKb, savedBytes);
    // Under AddressSanitizer freed memory waits in a quarantine, so the figure grows there
    // whatever the client does; this check belongs to the plain build.
    if (!kSanitized) {
        EXPECT_LE(figures.rssAtEndKb, figures.rssAfterWarmUpKb + 2048)
            << "the client's memory grew with the flood";
    }
}

} // namespace
