// The main frame's timers, by id, with a period in milliseconds.
#pragma once

class IWindowTimers {
public:
    virtual ~IWindowTimers() = default;
    // Starts the timer `id`, or restarts it with the new period when it runs. Returns the id
    // now armed (the one given), 0 when no timer could be started. The front end delivers each
    // expiry to CMainFrame::OnTimer(id) from its event loop, never from inside this call.
    virtual unsigned SetTimer(unsigned id, unsigned periodMs) = 0;
    // Stops the timer `id`; harmless for a timer that does not run. No tick of it is
    // delivered afterwards, not even one that was already due.
    virtual void KillTimer(unsigned id) = 0;
};
