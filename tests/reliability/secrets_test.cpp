// No secret leaves the client in clear, and none stays in it: full logins on a terminal, with a
// new PIN the user chooses, with one the router assigns, and with the token's next code, and then
// the terminal's output, the saved monitor log, the profile and, once the sessions have ended, the
// client's memory are searched for every passcode, PIN, token code and session key of the run. The
// session keys are learnt the way the router learns them: a relay between client and simulator
// opens the sealed credentials with the simulator's private key. Nor does the client leave a core
// dump.
#include "e2e/e2e_fixture.h"
#include "e2e/screen.h"
#include "reliability/process_figures.h"
#include "support/openssl_des.h"

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Bytes = std::vector<unsigned char>;

// The client's message types and attribute tags that carry secrets.
enum : uint8_t { AUTH_REQ = 0x02, NEWPIN_REQ = 0x03, NEXTCODE_REQ = 0x04 };
enum : int { PASSCODE = 1, PIN = 3, SESSION_KEY = 6, SEALED_CREDENTIALS = 32 };

// Distinct from every port number and other figure of a log, so that a find means a leak.
const std::string kPin = "739184";
const std::string kNewPin = "862057";

// Passes datagrams between the client and the simulator on loopback and keeps a copy of what the
// client sends.
class Relay {
public:
    explicit Relay(unsigned clientPort) : m_nClientPort(clientPort) {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof local;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length);
        m_nPort = ntohs(local.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~Relay() {
        m_bStop = true;
        m_thread.join();
        ::close(m_fd);
    }

    unsigned Port() const { return m_nPort; }
    std::vector<Bytes> FromClient() {
        std::lock_guard lock(m_mutex);
        return m_fromClient;
    }

private:
    void Run() {
        sockaddr_in router{};
        while (!m_bStop) {
            pollfd fd{m_fd, POLLIN, 0};
            if (::poll(&fd, 1, 50) <= 0)
                continue;
            unsigned char buffer[2048];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            ssize_t got = ::recvfrom(m_fd, buffer, sizeof buffer, 0,
                                     reinterpret_cast<sockaddr*>(&from), &length);
            if (got <= 0)
                continue;
            sockaddr_in to = router;
            if (ntohs(from.sin_port) == m_nClientPort) {
                std::lock_guard lock(m_mutex);
                m_fromClient.emplace_back(buffer, buffer + got);
            } else {
                router = from; // the simulator of the moment
                to = from;
                to.sin_port = htons(static_cast<uint16_t>(m_nClientPort));
            }
            ::sendto(m_fd, buffer, static_cast<size_t>(got), 0, reinterpret_cast<sockaddr*>(&to),
                     sizeof to);
        }
    }

    unsigned m_nClientPort;
    unsigned m_nPort = 0;
    int m_fd = -1;
    std::atomic<bool> m_bStop = false;
    std::mutex m_mutex;
    std::vector<Bytes> m_fromClient;
    std::thread m_thread;
};

// The attributes of a datagram, by tag (the last of a tag wins).
std::map<int, Bytes> Attributes(const Bytes& datagram) {
    std::map<int, Bytes> attributes;
    size_t at = 4;
    while (at + 2 <= datagram.size()) {
        int tag = datagram[at];
        size_t length = datagram[at + 1];
        at += 2;
        if (length == 0xff && at + 2 <= datagram.size()) {
            length = size_t(datagram[at]) << 8 | datagram[at + 1];
            at += 2;
        }
        if (at + length > datagram.size())
            break;
        attributes[tag] = Bytes(datagram.begin() + at, datagram.begin() + at + length);
        at += length;
    }
    return attributes;
}

// What the router does with the sealed credentials: PKCS #1 v1.5 under its private key.
Bytes OpenSeal(const std::string& pemPath, const Bytes& sealed) {
    Bytes plain(64);
    BIO* file = BIO_new_file(pemPath.c_str(), "r");
    EVP_PKEY* key = file ? PEM_read_bio_PrivateKey(file, nullptr, nullptr, nullptr) : nullptr;
    EVP_PKEY_CTX* context = key ? EVP_PKEY_CTX_new(key, nullptr) : nullptr;
    size_t length = plain.size();
    bool opened =
        context && EVP_PKEY_decrypt_init(context) == 1 &&
        EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) == 1 &&
        EVP_PKEY_decrypt(context, plain.data(), &length, sealed.data(), sealed.size()) == 1;
    EVP_PKEY_CTX_free(context);
    EVP_PKEY_free(key);
    BIO_free(file);
    plain.resize(opened ? length : 0);
    return plain;
}

// DES under the session key, as the router deciphers passcodes and PINs; zero padding removed.
std::string Decipher(const Bytes& key, Bytes data) {
    if (key.size() != 8 || data.size() % 8 != 0)
        return "";
    OpenSslDesEcb(key.data(), data.data(), data.size(), false);
    std::string text(data.begin(), data.end());
    return text.substr(0, text.find('\0'));
}

std::string Hex(const Bytes& bytes, const char* digits) {
    std::string text;
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class SecretsTest : public E2eTest {
protected:
    void StartRoutedSim(const std::string& script, std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.end(),
                         {"--client", "127.0.0.1:" + std::to_string(m_relay->Port())});
        StartSim(script, arguments);
    }

    std::unique_ptr<Relay> m_relay;
};

TEST_F(SecretsTest, NoPasscodePinTokenCodeOrSessionKeyIsWrittenAnywhereOrKeptInMemory) {
    std::ofstream(m_dir.Path("users.txt"))
        << "pinuser " << kPin << " pinuser-seed new-pin=user\n"
        << "pinserver " << kPin << " pinserver-seed new-pin=server\n"
        << "drift " << kPin << " drift-seed next-code\n";
    const std::string firstCode = Token("pinuser");
    const std::string serverCode = Token("pinserver");
    const std::string driftCode = Token("drift");
    const std::string nextCode = Token("drift", 1);
    // A shortened tick, so that the router's PIN is not shown for ten whole seconds.
    StartClient(ConsoleClient::Io::TERMINAL, {"--tick-ms", "200"});
    m_relay = std::make_unique<Relay>(m_nPort);

    // A new PIN chosen by the user, a login with it, the router's session check, a disconnect.
    StartRoutedSim("login; expect login-resp; expect auth-req ok; expect newpin-req ok; "
                   "expect auth-req ok; check; expect session-proof; expect disconnect-req");
    LogIn("pinuser", kPin + firstCode, true);
    ASSERT_TRUE(m_client->Saw("New PIN: > "));
    m_client->Send(kNewPin);
    ASSERT_TRUE(m_client->Saw("Re-enter the new PIN: > "));
    m_client->Send(kNewPin);
    ASSERT_TRUE(m_client->Saw("=== Login with the new PIN ==="));
    ASSERT_TRUE(m_client->Saw("Passcode: > "));
    m_client->Send(kNewPin + firstCode);
    ASSERT_TRUE(m_client->Saw("- User authentification passed -"));
    // The session proof was taken once the router moves on to the last step.
    ASSERT_TRUE(SimSaid("step 8: expect disconnect-req"));
    m_client->Send("disconnect");
    ASSERT_TRUE(m_client->Saw("- Disconnect Confirmation -"));
    ASSERT_TRUE(SimPassed());

    // A PIN the router assigns, shown for its 10 seconds (two at this tick), and a login with it;
    // eight digits, so that no other figure of the run is taken for it.
    StartRoutedSim("login; expect login-resp; expect auth-req ok; expect newpin-req ok; "
                   "expect auth-req ok; expect disconnect-req",
                   {"--pin-rules", "8,8,0"});
    LogIn("pinserver", kPin + serverCode, false);
    ASSERT_TRUE(m_client->Saw("[Show your new PIN for 10 s] > "));
    m_client->Send("");
    ASSERT_TRUE(m_client->Saw("Your new PIN is: "));
    ASSERT_TRUE(m_client->Saw(" s left."));
    const size_t pinAt = m_client->Output().rfind("Your new PIN is: ") + 17;
    const std::string assignedPin = m_client->Output().substr(pinAt, 8);
    ASSERT_TRUE(m_client->Saw("(The PIN display has ended.)"));
    ASSERT_TRUE(m_client->Saw("Passcode: > "));
    m_client->Send(assignedPin + serverCode);
    ASSERT_TRUE(m_client->Saw("- User authentification passed -"));
    m_client->Send("disconnect");
    ASSERT_TRUE(m_client->Saw("- Disconnect Confirmation -"));
    ASSERT_TRUE(SimPassed());

    // The token's next code, the log saved, and the end of the session.
    StartRoutedSim("login; expect login-resp; expect auth-req ok; expect nextcode-req ok; "
                   "expect disconnect-req");
    LogIn("drift", kPin + driftCode, false);
    ASSERT_TRUE(m_client->Saw("Token: > "));
    m_client->Send(nextCode);
    ASSERT_TRUE(m_client->Saw("- User authentification passed -"));
    const std::string saved = m_dir.Path("monitor.log");
    m_client->Send("save " + saved);
    ASSERT_TRUE(m_client->Saw("(The log was saved to "));
    m_client->Send("disconnect");
    ASSERT_TRUE(m_client->Saw("- Disconnect Confirmation -"));
    ASSERT_TRUE(m_client->Saw("kovlogin> "));
    ASSERT_TRUE(SimPassed());

    // The session keys, from the sealed credentials; the passcodes, PIN and code they open
    // prove that they are the keys the client used.
    std::vector<Bytes> keys;
    std::vector<std::string> opened;
    Bytes key;
    for (const Bytes& datagram : m_relay->FromClient()) {
        std::map<int, Bytes> attributes = Attributes(datagram);
        if (datagram[0] == AUTH_REQ) {
            // The opened seal is three attributes: tag, session key, enciphered passcode.
            Bytes plain(4);
            const Bytes seal =
                OpenSeal(m_dir.Path("router-key.pem"), attributes[SEALED_CREDENTIALS]);
            plain.insert(plain.end(), seal.begin(), seal.end());
            std::map<int, Bytes> sealed = Attributes(plain);
            key = sealed[SESSION_KEY];
            keys.push_back(key);
            opened.push_back(Decipher(key, sealed[PASSCODE]));
        } else if (datagram[0] == NEWPIN_REQ) {
            opened.push_back(Decipher(key, attributes[PIN]));
        } else if (datagram[0] == NEXTCODE_REQ) {
            opened.push_back(Decipher(key, attributes[PASSCODE]));
        }
    }
    ASSERT_EQ(opened, (std::vector<std::string>{kPin + firstCode, kNewPin, kNewPin + firstCode,
                                                kPin + serverCode, "", assignedPin + serverCode,
                                                kPin + driftCode, nextCode}));

    std::vector<std::pair<std::string, std::string>> secrets = {{"PIN", kPin},
                                                                {"new PIN", kNewPin},
                                                                {"assigned PIN", assignedPin},
                                                                {"token code", firstCode},
                                                                {"token code", serverCode},
                                                                {"token code", driftCode},
                                                                {"next token code", nextCode}};
    for (const Bytes& k : keys) {
        secrets.emplace_back("session key", std::string(k.begin(), k.end()));
        secrets.emplace_back("session key", Hex(k, "0123456789abcdef"));
        secrets.emplace_back("session key", Hex(k, "0123456789ABCDEF"));
    }
    auto expectNoSecretIn = [&](const std::string& where, const std::string& text) {
        for (const auto& [what, secret] : secrets) {
            // Shown on the terminal on purpose: what must not stay is the PIN on the screen.
            if (what == "assigned PIN" && where == "the terminal's output")
                continue;
            for (size_t at = text.find(secret); at != std::string::npos;
                 at = text.find(secret, at + 1))
                ADD_FAILURE() << "the " << what << " is in " << where << " at " << at;
        }
    };

    // The protocol needs none of the secrets any more: the client's memory as it is now.
    EXPECT_GT(VisitProcessMemory(m_client->Pid(),
                                 [&](const std::string& name, const std::string& bytes) {
                                     expectNoSecretIn("the client's memory (" + name + ")", bytes);
                                 }),
              0u)
        << "the client's memory could not be read";
    m_client->Send("quit");
    EXPECT_EQ(m_client->Wait(), 0);

    Screen screen(50, 160);
    screen.Feed(m_client->Output());
    const std::pair<std::string, std::string> places[] = {
        {"the terminal's screen", screen.Text()},
        {"the terminal's output", m_client->Output()},
        {"the saved monitor log", ReadFile(saved)},
        {"the profile", ReadFile(m_dir.Path("KELDO.INI"))}};
    for (const auto& [where, text] : places) {
        ASSERT_FALSE(text.empty()) << where;
        expectNoSecretIn(where, text);
    }
}

TEST_F(SecretsTest, CtrlBackslashWritesNoCoreDump) {
    // Core dumps allowed, written into the test's folder, as the client inherits them.
    rlimit before{};
    ::getrlimit(RLIMIT_CORE, &before);
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &unlimited), 0);
    const std::filesystem::path folder = std::filesystem::current_path();
    std::filesystem::current_path(m_dir.Path("."));
    StartClient(ConsoleClient::Io::TERMINAL);
    std::filesystem::current_path(folder);
    ::setrlimit(RLIMIT_CORE, &before);

    StartSim("login; expect login-resp; expect auth-req ok");
    LogIn("alice", "1234" + Token("alice"), true);
    ASSERT_TRUE(m_client->Saw("- User authentification passed -"));
    ASSERT_TRUE(SimPassed());
    m_client->Type("\x1c");
    EXPECT_EQ(m_client->Wait(), 128 + SIGQUIT);
    EXPECT_FALSE(m_client->DumpedCore());
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path(".")))
        EXPECT_FALSE(entry.path().filename().string().starts_with("core")) << entry.path();
}

} // namespace
