#include "shell/instance_channel.h"

#include "crypto/md5.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// What a later start says: the Login command's number, on a line; and the running client's
// answer when it takes it.
constexpr char kLoginRequest[] = "32772\n";
constexpr char kLoginTaken[] = "taken\n";
constexpr std::chrono::milliseconds kWait{2000};
constexpr std::size_t kMaxLineLength = 64;

// The socket's name tells the profile, so that a test or a second profile has a client of
// its own; a digest keeps it short enough for a socket address.
QString SocketName(const std::filesystem::path& profilePath) {
    std::error_code ignored;
    std::string path = std::filesystem::weakly_canonical(profilePath, ignored).string();
    if (path.empty()) {
        path = std::filesystem::absolute(profilePath, ignored).string();
    }
    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, reinterpret_cast<const unsigned char*>(path.data()),
              static_cast<unsigned>(path.size()));
    MD5Final(&context);
    QByteArray digest(reinterpret_cast<const char*>(context.digest), 8);
    return QStringLiteral("kovlogin-%1-%2.sock")
        .arg(static_cast<qulonglong>(::geteuid()))
        .arg(QString::fromLatin1(digest.toHex()));
}

// A folder nobody but this user may enter: the user's own, no link, no access for others.
bool IsPrivateFolder(const QString& folder) {
    struct stat info {};
    return ::lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// Whether the process at the other end of the connection runs as this user.
bool PeerIsThisUser(int descriptor) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           peer.uid == ::geteuid();
}

// The socket's address; false when the path does not fit in one.
bool SocketAddress(const QString& path, sockaddr_un& address) {
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.size() >= static_cast<qsizetype>(sizeof address.sun_path)) {
        return false;
    }
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, encoded.constData(), static_cast<std::size_t>(encoded.size()));
    return true;
}

UniqueFd NewStreamSocket() {
    return UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
}

// Waits until `descriptor` is ready for `events` or the deadline passes.
bool WaitFor(int descriptor, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd watched{descriptor, events, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

bool SendAll(int descriptor, const char* text) {
    const std::size_t length = std::strlen(text);
    return ::send(descriptor, text, length, MSG_NOSIGNAL) == static_cast<ssize_t>(length);
}

} // namespace

InstanceChannel::InstanceChannel(const std::filesystem::path& profilePath) {
    // The user's runtime folder where it is as private as it should be; else a folder of our own
    // in the temporary folder, made on the first Listen.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    m_strFolder = runtime != nullptr ? QString::fromLocal8Bit(runtime) : QString();
    if (m_strFolder.isEmpty() || !IsPrivateFolder(m_strFolder)) {
        m_strFolder =
            QDir(QDir::tempPath())
                .filePath(QStringLiteral("kovlogin-%1").arg(static_cast<qulonglong>(::geteuid())));
    }
    m_strSocketPath = QDir(m_strFolder).filePath(SocketName(profilePath));
}

InstanceChannel::~InstanceChannel() {
    StopListening();
}

bool InstanceChannel::HandOverToRunningInstance() {
    // Only a listener of this user, in a folder only this user can enter, is handed anything.
    sockaddr_un address;
    if (!IsPrivateFolder(m_strFolder) || !SocketAddress(m_strSocketPath, address)) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    UniqueFd socket = NewStreamSocket();
    if (!socket.Valid()) {
        return false;
    }
    if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // A listener whose queue is full lets the connection complete later.
        int error = 0;
        socklen_t length = sizeof error;
        if (errno != EAGAIN && errno != EINPROGRESS) {
            return false;
        }
        if (!WaitFor(socket.Get(), POLLOUT, deadline) ||
            ::getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            return false;
        }
    }
    if (!PeerIsThisUser(socket.Get()) || !SendAll(socket.Get(), kLoginRequest)) {
        return false;
    }
    // A client on its way out, or one that does not answer, leaves this start to run.
    std::string answer;
    while (answer.find('\n') == std::string::npos && answer.size() <= kMaxLineLength &&
           WaitFor(socket.Get(), POLLIN, deadline)) {
        char buffer[kMaxLineLength];
        const ssize_t got = ::recv(socket.Get(), buffer, sizeof buffer, 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
            break;
        }
        if (got > 0) {
            answer.append(buffer, static_cast<std::size_t>(got));
        }
    }
    return answer.compare(0, std::strlen(kLoginTaken), kLoginTaken) == 0;
}

bool InstanceChannel::Listen(std::function<bool()> onLogin) {
    m_onLogin = std::move(onLogin);
    // Made private; a folder of that name that another user made, or that others may enter, is
    // not used.
    ::mkdir(QFile::encodeName(m_strFolder).constData(), 0700);
    if (!IsPrivateFolder(m_strFolder)) {
        return false;
    }
    if (!BindAndListen()) {
        // Nobody answered there (HandOverToRunningInstance came first): a socket file left by a
        // client that did not end cleanly, or one on its way out.
        ::unlink(QFile::encodeName(m_strSocketPath).constData());
        if (!BindAndListen()) {
            return false;
        }
    }
    m_pConnectionArrived =
        std::make_unique<QSocketNotifier>(m_listener.Get(), QSocketNotifier::Read);
    QObject::connect(m_pConnectionArrived.get(), &QSocketNotifier::activated,
                     [this] { OnConnection(); });
    return true;
}

bool InstanceChannel::BindAndListen() {
    sockaddr_un address;
    UniqueFd listener = NewStreamSocket();
    if (!listener.Valid() || !SocketAddress(m_strSocketPath, address) ||
        ::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return false;
    }
    // The folder keeps others out already; the socket says the same on its own.
    ::chmod(address.sun_path, 0600);
    if (::listen(listener.Get(), SOMAXCONN) != 0) {
        ::unlink(address.sun_path);
        return false;
    }
    m_listener = std::move(listener);
    return true;
}

void InstanceChannel::StopListening() {
    if (!m_listener.Valid()) {
        return;
    }
    // Takes the socket file away too, before a later start makes its own there.
    m_pConnectionArrived.reset();
    m_listener.Close();
    ::unlink(QFile::encodeName(m_strSocketPath).constData());
}

void InstanceChannel::OnConnection() {
    m_callers.remove_if([](const Caller& caller) { return !caller.socket.Valid(); });
    while (m_listener.Valid()) {
        UniqueFd accepted(::accept4(m_listener.Get(), nullptr, nullptr,
                                    SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!accepted.Valid()) {
            return;
        }
        if (!PeerIsThisUser(accepted.Get())) {
            continue;
        }
        Caller& caller = m_callers.emplace_back();
        caller.socket = std::move(accepted);
        caller.readable =
            std::make_unique<QSocketNotifier>(caller.socket.Get(), QSocketNotifier::Read);
        QObject::connect(caller.readable.get(), &QSocketNotifier::activated, [this, &caller] {
            if (!OnCallerReadable(caller)) {
                Hang(caller);
            }
        });
    }
}

bool InstanceChannel::OnCallerReadable(Caller& caller) {
    char buffer[kMaxLineLength];
    const ssize_t got = ::recv(caller.socket.Get(), buffer, sizeof buffer, 0);
    if (got < 0) {
        return errno == EAGAIN || errno == EINTR;
    }
    if (got == 0) {
        return false;
    }
    caller.received.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; (end = caller.received.find('\n')) != std::string::npos;) {
        const std::string line = caller.received.substr(0, end + 1);
        caller.received.erase(0, end + 1);
        if (line != kLoginRequest) {
            continue;
        }
        if (!m_onLogin()) {
            StopListening();
            return false;
        }
        SendAll(caller.socket.Get(), kLoginTaken);
    }
    return caller.received.size() <= kMaxLineLength;
}

void InstanceChannel::Hang(Caller& caller) {
    // Its notifier is the sender of the signal being handled: it is disabled now and goes with
    // the next caller's arrival or with the channel.
    caller.readable->setEnabled(false);
    caller.socket.Close();
}
