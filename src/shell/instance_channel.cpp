#include "shell/instance_channel.h"

#include "crypto/md5.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// What a later start says: the Login command's number, on a line; and the running client's
// answer when it takes it.
constexpr char kLoginRequest[] = "32772\n";
constexpr char kLoginTaken[] = "taken\n";
constexpr int kWaitMs = 2000;
constexpr qint64 kMaxLineLength = 64;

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
bool PeerIsThisUser(qintptr descriptor) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return descriptor >= 0 &&
           ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) ==
               0 &&
           peer.uid == ::geteuid();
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

bool InstanceChannel::HandOverToRunningInstance() {
    // Only a listener of this user, in a folder only this user can enter, is handed anything.
    if (!IsPrivateFolder(m_strFolder)) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(m_strSocketPath);
    if (!socket.waitForConnected(kWaitMs) || !PeerIsThisUser(socket.socketDescriptor())) {
        socket.abort();
        return false;
    }
    socket.write(kLoginRequest);
    QDeadlineTimer deadline(kWaitMs);
    while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState &&
           !deadline.hasExpired()) {
        socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    }
    // A client on its way out, or one that does not answer, leaves this start to run.
    const bool taken = socket.canReadLine() && socket.readLine() == kLoginTaken;
    socket.abort();
    return taken;
}

bool InstanceChannel::Listen(std::function<bool()> onLogin) {
    m_onLogin = std::move(onLogin);
    // Made private; a folder of that name that another user made, or that others may enter, is
    // not used.
    ::mkdir(QFile::encodeName(m_strFolder).constData(), 0700);
    if (!IsPrivateFolder(m_strFolder)) {
        return false;
    }
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(&m_server, &QLocalServer::newConnection, [this] { OnConnection(); });
    if (m_server.listen(m_strSocketPath)) {
        return true;
    }
    // Nobody answered there (HandOverToRunningInstance came first): a socket file left by a
    // client that did not end cleanly, or one on its way out.
    QLocalServer::removeServer(m_strSocketPath);
    return m_server.listen(m_strSocketPath);
}

void InstanceChannel::StopListening() {
    // Takes the socket file away too, before a later start makes its own there.
    m_server.close();
}

void InstanceChannel::OnConnection() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine() != kLoginRequest) {
                    continue;
                }
                if (!m_onLogin()) {
                    StopListening();
                    socket->abort();
                    return;
                }
                socket->write(kLoginTaken);
            }
            if (socket->bytesAvailable() > kMaxLineLength) {
                socket->abort();
            }
        });
    }
}
