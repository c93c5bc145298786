// Watches the session's UDP endpoint from the event loop and hands each readable moment to
// the session, in the main loop and in the loops of boxes and dialogs alike.
#pragma once

#include <QPointer>
#include <QSocketNotifier>

#include <functional>

class SocketWatcher {
public:
    explicit SocketWatcher(std::function<void()> onReadable);
    ~SocketWatcher();
    SocketWatcher(const SocketWatcher&) = delete;
    SocketWatcher& operator=(const SocketWatcher&) = delete;

    // Watches this descriptor from now on (-1: none). A descriptor the endpoint made anew
    // gets a new notifier even when the system gave it the old number.
    void Watch(int descriptor);
    void Stop() { Watch(-1); }
    int Descriptor() const { return m_notifier ? static_cast<int>(m_notifier->socket()) : -1; }

private:
    std::function<void()> m_onReadable;
    QPointer<QSocketNotifier> m_notifier;
};
