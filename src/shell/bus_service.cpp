/*
 * Connects the client's handlers to the session bus in both directions. Calls and property reads
 * arrive at BusAdaptor, which holds no state and asks the handlers each time; changes go out
 * through BusService::Publish, which compares the current status with the last one published.
 * Start must succeed before any of this is reachable, and the destructor withdraws only what a
 * successful Start registered.
 */
#include "shell/bus_service.h"

#include "bus/bus_names.h"

#include <QAbstractEventDispatcher>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace {

// Router and state are ours, or visible text already: plain UTF-8 either way.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Names are compared by content, and whatever matches none of the three gets the listen port, so a
// new property needs a branch of its own. The types must agree with those BusAdaptor declares,
// since a D-Bus variant carries its type: hence the cast to uint.
QVariant PropertyValue(const LoginStatus& status, const char* name) {
    const std::string property = name;
    if (property == PROPERTY_STATE) {
        return FromUtf8(status.state);
    }
    if (property == PROPERTY_AUTHENTICATED) {
        return status.authenticated;
    }
    if (property == PROPERTY_ROUTER) {
        return FromUtf8(status.router);
    }
    return static_cast<uint>(status.listenPort);
}

} // namespace

BusAdaptor::BusAdaptor(QObject* object, const BusHandlers& handlers)
    : QDBusAbstractAdaptor(object), m_handlers(handlers) {}

QString BusAdaptor::State() const {
    return FromUtf8(m_handlers.status().state);
}

bool BusAdaptor::Authenticated() const {
    return m_handlers.status().authenticated;
}

QString BusAdaptor::Router() const {
    return FromUtf8(m_handlers.status().router);
}

uint BusAdaptor::ListenPort() const {
    return m_handlers.status().listenPort;
}

void BusAdaptor::Login(const QDBusMessage& call) {
    Run(m_handlers.login, call);
}

void BusAdaptor::Disconnect(const QDBusMessage& call) {
    Run(m_handlers.disconnect, call);
}

void BusAdaptor::ShowMonitor(const QDBusMessage& call) {
    Run(m_handlers.showMonitor, call);
}

// An empty string from the command means it was accepted, and Qt D-Bus then sends the normal empty
// reply by itself. Other text is the reason for the refusal and becomes the message of the error.
void BusAdaptor::Run(const BusHandlers::Command& command, const QDBusMessage& call) {
    const std::string refusal = command();
    if (!refusal.empty()) {
        // Keeps Qt D-Bus from also sending its automatic reply, which would tell the caller that
        // the command succeeded.
        call.setDelayedReply(true);
        QDBusConnection::sessionBus().send(
            call.createErrorReply(QString::fromLatin1(KOV_BUS_ERROR_DISABLED), FromUtf8(refusal)));
    }
}

// The adaptor keeps a reference to the handlers, so it is given the member and not the parameter,
// which is gone after construction. m_handlers is declared before m_object, so it is built first
// and outlives the adaptor that m_object deletes.
BusService::BusService(BusHandlers handlers)
    : m_handlers(std::move(handlers)), m_pAdaptor(new BusAdaptor(&m_object, m_handlers)) {}

BusService::~BusService() {
    if (m_bStarted) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(QString::fromLatin1(KOV_BUS_NAME));
        bus.unregisterObject(QString::fromLatin1(KOV_BUS_PATH));
    }
}

bool BusService::Start(QString* why) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // An empty reason tells the caller that there is no bus at all, as opposed to a bus that
        // refused.
        why->clear();
        return false;
    }
    // Exported before the name is taken, so that a program that sees the name appear finds the
    // object already there.
    if (!bus.registerObject(QString::fromLatin1(KOV_BUS_PATH), &m_object,
                            QDBusConnection::ExportAdaptors)) {
        *why = QStringLiteral("the object could not be exported");
        return false;
    }
    // Not queued and not handed over: the first client of the user keeps the name.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(QString::fromLatin1(KOV_BUS_NAME),
                                         QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    // An invalid reply means the call itself failed and brings its own error text; a valid one
    // with another value means the name is taken. Either way the export is undone, as the
    // destructor will not do it.
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        *why = reply.isValid() ? QStringLiteral("another client has ") + KOV_BUS_NAME
                               : reply.error().message();
        bus.unregisterObject(QString::fromLatin1(KOV_BUS_PATH));
        return false;
    }
    m_bStarted = true;
    // The starting point for comparison: the first Publish reports only what changes from here on,
    // not the whole status.
    m_published = m_handlers.status();
    // Once a pass of the event loop is done: before it waits, or, in a pass that does not wait
    // (a test's processEvents), as the next one begins.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    // With m_object as the context, both connections end when it is destroyed, so the dispatcher,
    // which outlives this service, cannot call Publish on a dead one.
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &m_object,
                     [this] { Publish(); });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &m_object,
                     [this] { Publish(); });
    return true;
}

void BusService::Publish() {
    const LoginStatus now = m_handlers.status();
    const std::vector<const char*> changed = ChangedProperties(m_published, now);
    if (changed.empty()) {
        return;
    }
    // Stored before sending, so each change is announced once, whether or not the send succeeds.
    m_published = now;
    QVariantMap values;
    for (const char* name : changed) {
        values.insert(QString::fromLatin1(name), PropertyValue(now, name));
    }
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(KOV_BUS_PATH), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    // The three arguments the standard signal requires: the interface, the changed properties with
    // their values, and the names of those changed without a value. The last list is empty because
    // values are sent for all of them.
    signal << QString::fromLatin1(KOV_BUS_INTERFACE) << values << QStringList();
    QDBusConnection::sessionBus().send(signal);
}
