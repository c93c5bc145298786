// The single-instance channel as another local user meets it: a listener of theirs where the
// client looks, one that never answers, and a client that is already on its way out.
#include "desktop_fixture.h"

#include "shell/instance_channel.h"

#include <QTest>

#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The suite runs as root; "nobody" plays the other local user.
constexpr uid_t kOtherUser = 65534;

// Sets an environment variable for the test's time, or unsets it for a null value.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

enum class Listener {
    OTHER_USER,         // made and run by the other user, folder included
    OTHER_USER_IN_MINE, // bound by this user in its folder, listening as the other user
    SILENT,             // this user's, accepting and reading but never answering
};

// A listener at `path` in a child process. Received() says what reached it.
class ForeignListener {
public:
    ForeignListener(const std::string& path, Listener kind) {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(m_received) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(m_received[0]);
            Run(path, kind, ready[1], m_received[1]);
        }
        ::close(ready[1]);
        ::close(m_received[1]);
        char byte = 0;
        m_bReady = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~ForeignListener() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_received[0]);
    }

    bool Ready() const { return m_bReady; }

    // What the listener read from its first connection, once that has ended or a second passed.
    std::string Received() {
        std::string text;
        pollfd readable{m_received[0], POLLIN, 0};
        char buffer[256];
        while (::poll(&readable, 1, 1000) == 1) {
            const ssize_t got = ::read(m_received[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            text.append(buffer, static_cast<size_t>(got));
        }
        return text;
    }

private:
    [[noreturn]] static void Run(const std::string& path, Listener kind, int ready, int received) {
        auto becomeOtherUser = [] {
            if (::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
                ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0)
                ::_exit(2);
        };
        if (kind == Listener::OTHER_USER) {
            becomeOtherUser();
            const std::string folder = path.substr(0, path.rfind('/'));
            ::mkdir(folder.c_str(), 0700);
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(3);
        if (kind == Listener::OTHER_USER_IN_MINE)
            becomeOtherUser();
        if (::listen(fd, 4) != 0)
            ::_exit(4);
        (void)!::write(ready, "r", 1);
        const int connection = ::accept(fd, nullptr, nullptr);
        char buffer[256];
        ssize_t got = 0;
        while ((got = ::read(connection, buffer, sizeof buffer)) > 0)
            (void)!::write(received, buffer, static_cast<size_t>(got));
        ::_exit(0);
    }

    pid_t m_pid = -1;
    int m_received[2] = {-1, -1};
    bool m_bReady = false;
};

class InstanceChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to act as another user";
        // A temporary folder as /tmp is: anyone may write, only owners may remove.
        ASSERT_EQ(::chmod(m_folder.Path().c_str(), 01777), 0);
        std::filesystem::create_directory(m_folder.Path() / "runtime");
        ASSERT_EQ(::chmod((m_folder.Path() / "runtime").c_str(), 0700), 0);
    }

    // Hands the Login command over as a second start of the program does, from another thread,
    // so that a client in this process goes on serving its events meanwhile.
    bool HandOver() {
        std::optional<bool> handed;
        std::thread start([&] { handed = InstanceChannel(m_profile).HandOverToRunningInstance(); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return handed.has_value(); }, 20000));
        start.join();
        return handed.value_or(true);
    }

    TempFolder m_folder;
    std::filesystem::path m_profile = m_folder.Path() / "KELDO.INI";
};

TEST_F(InstanceChannelTest, WithoutARuntimeFolderAnotherUsersListenerGetsNothing) {
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnvironment temporary("TMPDIR", m_folder.Path().c_str());
    InstanceChannel channel(m_profile);
    ForeignListener listener(channel.SocketPath().toStdString(), Listener::OTHER_USER);
    ASSERT_TRUE(listener.Ready());

    EXPECT_FALSE(HandOver());
    EXPECT_EQ(listener.Received(), "");
}

TEST_F(InstanceChannelTest, AListenerOfAnotherUserInTheUsersFolderGetsNothing) {
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", (m_folder.Path() / "runtime").c_str());
    InstanceChannel channel(m_profile);
    ForeignListener listener(channel.SocketPath().toStdString(), Listener::OTHER_USER_IN_MINE);
    ASSERT_TRUE(listener.Ready());

    EXPECT_FALSE(HandOver());
    EXPECT_EQ(listener.Received(), "");
}

TEST_F(InstanceChannelTest, AHandOverNobodyAcknowledgesLeavesThisStartToRun) {
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", (m_folder.Path() / "runtime").c_str());
    InstanceChannel channel(m_profile);
    ForeignListener listener(channel.SocketPath().toStdString(), Listener::SILENT);
    ASSERT_TRUE(listener.Ready());

    EXPECT_FALSE(HandOver());
    // This start takes the name over from the silent one.
    EXPECT_TRUE(channel.Listen([] { return true; }));
}

// Logged in, the client is told to end and waits for the router's confirmation: a start meanwhile
// must not hand its Login to the client that is going away.
TEST_F(DesktopTest, AClientOnItsWayOutTakesNoHandOver) {
    Start();
    LogIn();
    ::raise(SIGTERM);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Frame().m_socket.State() == AUTH_DISCONNECT_WAIT; }));

    std::optional<bool> handed;
    std::thread start([&] { handed = InstanceChannel(profilePath).HandOverToRunningInstance(); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return handed.has_value(); }, 20000));
    start.join();
    ASSERT_EQ(handed, false);
    ASSERT_NO_FATAL_FAILURE(ConfirmDisconnectUntilClosed());
}

} // namespace
