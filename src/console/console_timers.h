// The main frame's timers on the event loop. The tick can be shortened for tests, so that the
// wait timer's repetition and time-out do not take 22 seconds, nor the PIN display 10.
#pragma once

#include "platform/window_timers.h"

#include <chrono>
#include <functional>

class EventLoop;

class ConsoleTimers : public IWindowTimers {
public:
    // A period of 1000 ms lasts `tickMs` milliseconds.
    ConsoleTimers(EventLoop& loop, unsigned tickMs) : m_loop(loop), m_nTickMs(tickMs) {}

    // What each expiry runs: the frame's timer handling, with the timer's id.
    void SetTickHandler(std::function<void(unsigned id)> onTick) { m_onTick = std::move(onTick); }

    unsigned SetTimer(unsigned id, unsigned periodMs) override;
    void KillTimer(unsigned id) override;

    // How long a period of `periodMs` lasts at this tick: for the timers of the front end's own
    // dialogs, which run beside the frame's.
    std::chrono::milliseconds Lasting(unsigned periodMs) const;

private:
    EventLoop& m_loop;
    unsigned m_nTickMs;
    std::function<void(unsigned)> m_onTick;
};
