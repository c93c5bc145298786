// Calling a D-Bus service from a test without blocking the test's own event loop: the service
// may live in the test's process (a program under test started in it), and it answers only
// while that loop runs. For a private bus, see run_with_session_bus.sh.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QTest>
#include <QVariant>

// The reply to `call` on the session bus, the test's events delivered meanwhile; an error reply
// when none came within `timeoutMs`.
inline QDBusMessage CallAndWait(const QDBusMessage& call, int timeoutMs = 10000) {
    QDBusPendingCallWatcher watcher(QDBusConnection::sessionBus().asyncCall(call, timeoutMs));
    if (!QTest::qWaitFor([&] { return watcher.isFinished(); }, timeoutMs + 1000)) {
        return call.createErrorReply(QDBusError::Timeout, QStringLiteral("no reply"));
    }
    return watcher.reply();
}

// A method call, the arguments given as QVariants.
inline QDBusMessage Call(const QString& service, const QString& path, const QString& interface,
                         const QString& method, const QVariantList& args = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(args);
    return CallAndWait(call);
}

// A property read through org.freedesktop.DBus.Properties; an invalid QVariant on an error.
inline QVariant Property(const QString& service, const QString& path, const QString& interface,
                         const QString& name) {
    const QDBusMessage reply =
        Call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
             QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}
