// The desktop client's service on the session bus, through Qt D-Bus: the well-known name, the
// object with the properties of LoginStatus, and the Login, Disconnect and Show Monitor Window
// commands. PropertiesChanged goes out whenever the event loop has done a pass (in a dialog's
// loop too) and the status differs from the one published last.
#pragma once

#include "bus/login_status.h"

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QObject>

#include <memory>

class BusAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kovlogin.KovLogin1")
    Q_PROPERTY(QString State READ State)
    Q_PROPERTY(bool Authenticated READ Authenticated)
    Q_PROPERTY(QString Router READ Router)
    Q_PROPERTY(uint ListenPort READ ListenPort)

public:
    BusAdaptor(QObject* object, const BusHandlers& handlers);

    QString State() const;
    bool Authenticated() const;
    QString Router() const;
    uint ListenPort() const;

    // Each takes the call itself, which Qt D-Bus hands over and keeps out of the signature, so
    // that a refused one can be answered with an error.
public slots:
    void Login(const QDBusMessage& call);
    void Disconnect(const QDBusMessage& call);
    void ShowMonitor(const QDBusMessage& call);

private:
    void Run(const BusHandlers::Command& command, const QDBusMessage& call);

    const BusHandlers& m_handlers;
};

class BusService {
public:
    explicit BusService(BusHandlers handlers);
    ~BusService();
    BusService(const BusService&) = delete;
    BusService& operator=(const BusService&) = delete;

    // Exports the object and takes the name. False when there is no session bus (`why` empty)
    // or the bus refused (another client has the name; `why` says so): the client then runs
    // without the service.
    bool Start(QString* why);
    // Sends PropertiesChanged for what differs from the status published last.
    void Publish();

private:
    BusHandlers m_handlers;
    QObject m_object;
    BusAdaptor* m_pAdaptor; // owned by m_object
    LoginStatus m_published;
    bool m_bStarted = false;
};
