#include "shell/instance_channel.h"

#include "crypto/md5.h"

#include <QDir>
#include <QLocalSocket>

#include <unistd.h>

#include <cstdlib>

namespace {

// What a later start says: the Login command's number, on a line.
constexpr char kLoginRequest[] = "32772\n";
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
        .arg(static_cast<qulonglong>(getuid()))
        .arg(QString::fromLatin1(digest.toHex()));
}

} // namespace

InstanceChannel::InstanceChannel(const std::filesystem::path& profilePath) {
    // The user's runtime folder; the name carries the user for the shared temporary folder.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    QString folder =
        runtime != nullptr && *runtime != '\0' ? QString::fromLocal8Bit(runtime) : QDir::tempPath();
    m_strSocketPath = QDir(folder).filePath(SocketName(profilePath));
}

bool InstanceChannel::HandOverToRunningInstance() {
    QLocalSocket socket;
    socket.connectToServer(m_strSocketPath);
    if (!socket.waitForConnected(kWaitMs)) {
        return false;
    }
    socket.write(kLoginRequest);
    bool written = socket.waitForBytesWritten(kWaitMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(kWaitMs);
    }
    return written;
}

bool InstanceChannel::Listen(std::function<void()> onLogin) {
    m_onLogin = std::move(onLogin);
    // Only this user may hand commands over.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(&m_server, &QLocalServer::newConnection, [this] { OnConnection(); });
    if (m_server.listen(m_strSocketPath)) {
        return true;
    }
    // Nobody answered there (HandOverToRunningInstance came first): a socket file left by a
    // client that did not end cleanly.
    QLocalServer::removeServer(m_strSocketPath);
    return m_server.listen(m_strSocketPath);
}

void InstanceChannel::OnConnection() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine() == kLoginRequest) {
                    // Login runs a modal dialog: not inside this socket's signal, which
                    // could end under it.
                    QMetaObject::invokeMethod(
                        &m_server, [this] { m_onLogin(); }, Qt::QueuedConnection);
                }
            }
            if (socket->bytesAvailable() > kMaxLineLength) {
                socket->abort();
            }
        });
    }
}
