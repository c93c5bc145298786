#include "shell/qt_window_timers.h"

#include <climits>

QtWindowTimers::QtWindowTimers(std::function<void(unsigned)> onTick)
    : m_onTick(std::move(onTick)) {}

unsigned QtWindowTimers::SetTimer(unsigned id, unsigned periodMs) {
    if (id == 0 || periodMs > INT_MAX) {
        return 0;
    }
    std::unique_ptr<QTimer>& timer = m_timers[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        // A tick that ran a modal box may find its timer already killed and restarted: the
        // receiver decides by the id, as a window timer's owner always did.
        QObject::connect(timer.get(), &QTimer::timeout, [this, id] { m_onTick(id); });
    }
    timer->start(static_cast<int>(periodMs));
    return id;
}

void QtWindowTimers::KillTimer(unsigned id) {
    auto found = m_timers.find(id);
    if (found != m_timers.end()) {
        found->second->stop();
    }
}

bool QtWindowTimers::IsRunning(unsigned id) const {
    auto found = m_timers.find(id);
    return found != m_timers.end() && found->second->isActive();
}
