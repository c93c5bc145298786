#include "shell/socket_watcher.h"

SocketWatcher::SocketWatcher(std::function<void()> onReadable)
    : m_onReadable(std::move(onReadable)) {}

SocketWatcher::~SocketWatcher() {
    delete m_notifier.data();
}

void SocketWatcher::Watch(int descriptor) {
    if (m_notifier) {
        // The port can change from a dialog that runs inside the old notifier's own signal:
        // it goes once that call has returned.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (descriptor < 0) {
        return;
    }
    m_notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read);
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier,
                     [this] { m_onReadable(); });
}
