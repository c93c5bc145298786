// The main frame's timers on the Qt event loop: one single-purpose QTimer per id.
#pragma once

#include "platform/window_timers.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

class QtWindowTimers : public IWindowTimers {
public:
    // Every tick goes to `onTick` with the timer's id, from the event loop.
    explicit QtWindowTimers(std::function<void(unsigned)> onTick);

    unsigned SetTimer(unsigned id, unsigned periodMs) override;
    void KillTimer(unsigned id) override;

    bool IsRunning(unsigned id) const;

private:
    std::function<void(unsigned)> m_onTick;
    std::map<unsigned, std::unique_ptr<QTimer>> m_timers;
};
