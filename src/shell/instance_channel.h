// One running client per user and profile. The first start listens on a local socket in the
// user's runtime folder; a later start with the same profile finds it there, hands the running
// client the Login command and ends without showing anything.
#pragma once

#include <QLocalServer>
#include <QString>

#include <filesystem>
#include <functional>

class InstanceChannel {
public:
    explicit InstanceChannel(const std::filesystem::path& profilePath);

    // True when a running client took the Login command: this start ends here.
    bool HandOverToRunningInstance();
    // Listens for later starts; `onLogin` runs from the event loop for each. False when the
    // socket could not be made: this client then runs alone, unseen by later starts.
    bool Listen(std::function<void()> onLogin);

    const QString& SocketPath() const { return m_strSocketPath; }

private:
    void OnConnection();

    QString m_strSocketPath;
    QLocalServer m_server;
    std::function<void()> m_onLogin;
};
