/*
 * Runs the frame's timers on the event loop, with their periods scaled to the tick.
 */
#include "console/console_timers.h"

#include "console/event_loop.h"

unsigned ConsoleTimers::SetTimer(unsigned id, unsigned periodMs) {
    if (id == 0) {
        return 0; // a window timer needs an id
    }
    m_loop.SetTimer(id, Lasting(periodMs), [this, id] {
        if (m_onTick) {
            m_onTick(id);
        }
    });
    return id;
}

void ConsoleTimers::KillTimer(unsigned id) {
    m_loop.KillTimer(id);
}

std::chrono::milliseconds ConsoleTimers::Lasting(unsigned periodMs) const {
    // Widened before multiplying, so a long period cannot overflow: 22000 ms at a tick of 50 gives
    // 1100 ms.
    return std::chrono::milliseconds(static_cast<unsigned long long>(periodMs) * m_nTickMs / 1000);
}
