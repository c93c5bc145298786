#include "console/event_loop.h"

#include <algorithm>
#include <cerrno>

void EventLoop::Watch(std::function<int()> descriptor, Callback onReadable) {
    m_watchers.push_back({std::move(descriptor), std::move(onReadable), POLLIN});
}

void EventLoop::WatchWritable(std::function<int()> descriptor, Callback onWritable) {
    m_watchers.push_back({std::move(descriptor), std::move(onWritable), POLLOUT});
}

void EventLoop::SetTimer(unsigned key, std::chrono::milliseconds period, Callback onTick) {
    period = std::max(period, std::chrono::milliseconds(1));
    m_timers[key] = {period, Clock::now() + period, std::move(onTick), ++m_nTimerGeneration};
}

void EventLoop::KillTimer(unsigned key) {
    m_timers.erase(key);
}

void EventLoop::Post(Callback call) {
    m_posted.push_back(std::move(call));
}

void EventLoop::RunUntil(const std::function<bool()>& done) {
    while (!done()) {
        RunOnce();
    }
}

void EventLoop::RunOnce() {
    if (RunPosted()) {
        return;
    }
    if (m_beforeWait) {
        m_beforeWait();
    }
    m_pollFds.clear();
    m_pollOwners.clear();
    for (size_t i = 0; i < m_watchers.size(); ++i) {
        int fd = m_watchers[i].descriptor();
        if (fd >= 0) {
            m_pollFds.push_back({fd, m_watchers[i].events, 0});
            m_pollOwners.push_back(i);
        }
    }
    int ready = ::poll(m_pollFds.data(), m_pollFds.size(), MillisecondsToNextTimer());
    if (ready < 0 && errno != EINTR) {
        // Nothing to wait on would spin; a failing poll is not worth more than a pause.
        ::poll(nullptr, 0, 10);
    }
    // One descriptor a pass: its handler may run a nested loop that reads the others, so what
    // this poll saw of them may be stale by then. The next pass polls them afresh.
    for (size_t i = 0; ready > 0 && i < m_pollFds.size(); ++i) {
        if ((m_pollFds[i].revents & (m_pollFds[i].events | POLLHUP | POLLERR)) != 0) {
            const size_t owner = m_pollOwners[i];
            Callback onReady = m_watchers[owner].onReady;
            // Later watchers come first next time, so a busy socket cannot starve the terminal.
            std::rotate(m_watchers.begin(), m_watchers.begin() + owner + 1, m_watchers.end());
            onReady();
            return;
        }
    }
    DeliverDueTimers();
}

bool EventLoop::RunPosted() {
    if (m_posted.empty()) {
        return false;
    }
    Callback call = std::move(m_posted.front());
    m_posted.pop_front();
    call();
    return true;
}

void EventLoop::DeliverDueTimers() {
    const Clock::time_point now = Clock::now();
    std::vector<std::pair<unsigned, unsigned long long>> due;
    for (const auto& [key, timer] : m_timers) {
        if (timer.due <= now) {
            due.emplace_back(key, timer.generation);
        }
    }
    for (const auto& [key, generation] : due) {
        auto timer = m_timers.find(key);
        // Killed or restarted by an earlier tick of this pass.
        if (timer == m_timers.end() || timer->second.generation != generation) {
            continue;
        }
        timer->second.due = now + timer->second.period;
        Callback onTick = timer->second.onTick;
        onTick();
    }
}

int EventLoop::MillisecondsToNextTimer() const {
    if (!m_posted.empty()) {
        return 0;
    }
    if (m_timers.empty()) {
        return -1;
    }
    Clock::time_point next = Clock::time_point::max();
    for (const auto& [key, timer] : m_timers) {
        next = std::min(next, timer.due);
    }
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now());
    return static_cast<int>(std::max<long long>(0, wait.count()));
}
