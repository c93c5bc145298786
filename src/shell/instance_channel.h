// One running client per user and profile. The first start listens on a local socket in a
// folder private to the user; a later start with the same profile finds it there, hands the
// running client the Login command and ends without showing anything once the client has
// acknowledged it. In doubt (a folder or a listener not the user's own, no acknowledgement) the
// later start runs on its own.
#pragma once

#include <QLocalServer>
#include <QString>

#include <filesystem>
#include <functional>

class InstanceChannel {
public:
    explicit InstanceChannel(const std::filesystem::path& profilePath);

    // True when a running client of this user took the Login command: this start ends here.
    bool HandOverToRunningInstance();
    // Listens for later starts; `onLogin` runs for each and says whether this client takes the
    // Login (false once it is on its way out). False when the socket could not be made safely:
    // this client then runs alone, unseen by later starts.
    bool Listen(std::function<bool()> onLogin);
    // A client on its way out takes no more hand-overs: later starts run on their own.
    void StopListening();

    const QString& SocketPath() const { return m_strSocketPath; }

private:
    void OnConnection();

    QString m_strFolder;
    QString m_strSocketPath;
    QLocalServer m_server;
    std::function<bool()> m_onLogin;
};
