// The terminal front end's one event loop, on poll(2): descriptor watches, timers, posted calls,
// and runs nested inside a call (a prompt waiting for its line), in which everything else goes
// on being handled, as behind a modal dialog.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <poll.h>
#include <vector>

class EventLoop {
public:
    using Clock = std::chrono::steady_clock;
    using Callback = std::function<void()>;

    // Calls onReadable whenever the descriptor that `descriptor` gives is readable. The
    // descriptor is asked anew on every pass, so a socket opened again after a port change is
    // watched without telling the loop; -1 watches nothing for that pass.
    void Watch(std::function<int()> descriptor, Callback onReadable);
    // The same for room to write in the descriptor.
    void WatchWritable(std::function<int()> descriptor, Callback onWritable);

    // Starts (or restarts) the periodic timer `key`. Its callback runs from the loop, never from
    // inside this call.
    void SetTimer(unsigned key, std::chrono::milliseconds period, Callback onTick);
    // No tick of the timer is delivered afterwards, not even one that is already due.
    void KillTimer(unsigned key);

    // Runs `call` whenever the loop has handled what was waiting and is about to wait, in a
    // nested run too: the moment to tell others what the handlers changed.
    void SetBeforeWait(Callback call) { m_beforeWait = std::move(call); }

    // Runs `call` from the loop, after the current handler has returned.
    void Post(Callback call);

    // Handles events until `done` holds; may be called from inside a handler (a nested run).
    void RunUntil(const std::function<bool()>& done);
    // Runs the oldest posted call; false when none was waiting.
    bool RunPosted();

private:
    struct Watcher {
        std::function<int()> descriptor;
        Callback onReady;
        short events;
    };
    struct Timer {
        std::chrono::milliseconds period;
        Clock::time_point due;
        Callback onTick;
        unsigned long long generation;
    };

    // One pass: posted calls, then descriptors and timers.
    void RunOnce();
    void DeliverDueTimers();
    int MillisecondsToNextTimer() const;

    std::vector<Watcher> m_watchers;
    // What a pass polls, and the watcher of each; kept between passes, so that a busy socket
    // costs no allocation a datagram. A nested pass refills them only after its caller is done
    // with them.
    std::vector<pollfd> m_pollFds;
    std::vector<size_t> m_pollOwners;
    std::map<unsigned, Timer> m_timers;
    std::deque<Callback> m_posted;
    Callback m_beforeWait;
    unsigned long long m_nTimerGeneration = 0;
};
