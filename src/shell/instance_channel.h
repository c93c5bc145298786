// One running client per user and profile. The first start listens on a local socket in a
// folder private to the user; a later start with the same profile finds it there, hands the
// running client the Login command and ends without showing anything once the client has
// acknowledged it. In doubt (a folder or a listener not the user's own, no acknowledgement) the
// later start runs on its own.
//
// Plain sockets under a socket notifier: the few lines said here do not warrant the network
// library, whose loading (with its Kerberos and proxy libraries) was a tenth of the start-up.
#pragma once

#include "settings/unique_fd.h"

#include <QSocketNotifier>
#include <QString>

#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <string>

class InstanceChannel {
public:
    explicit InstanceChannel(const std::filesystem::path& profilePath);
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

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
    // A later start's connection, read as its lines come.
    struct Caller {
        UniqueFd socket;
        std::unique_ptr<QSocketNotifier> readable;
        std::string received;
    };

    bool BindAndListen();
    void OnConnection();
    // False when the caller is done with (gone, misbehaving, or this client is on its way out).
    bool OnCallerReadable(Caller& caller);
    // Ends the conversation with a caller done with.
    void Hang(Caller& caller);

    QString m_strFolder;
    QString m_strSocketPath;
    UniqueFd m_listener;
    std::unique_ptr<QSocketNotifier> m_pConnectionArrived;
    std::list<Caller> m_callers;
    std::function<bool()> m_onLogin;
};
