/*
 * Tests the event loop's timers, posted calls and watched descriptors against the real clock and
 * real pipes. Each test sets up its callbacks first and then drives the loop with RunUntil, whose
 * condition reads variables that the callbacks change. The callbacks hold references to locals, so
 * the loop must not run beyond the test's scope.
 */
#include "console/event_loop.h"

#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

using std::chrono::milliseconds;

TEST(EventLoopTest, AKilledTimerGetsNoTickThatWasAlreadyDue) {
    EventLoop loop;
    int first = 0;
    int second = 0;
    loop.SetTimer(1, milliseconds(5), [&] {
        ++first;
        loop.KillTimer(2);
    });
    loop.SetTimer(2, milliseconds(5), [&] { ++second; });
    // Lets both 5 ms timers fall due before the loop looks at them, so the second is already
    // waiting when the first one's callback kills it.
    std::this_thread::sleep_for(milliseconds(20));
    loop.RunUntil([&] { return first == 1; });
    loop.KillTimer(1);
    EXPECT_EQ(second, 0);
}

TEST(EventLoopTest, RestartingATimerStartsItsPeriodAgain) {
    EventLoop loop;
    const auto start = EventLoop::Clock::now();
    EventLoop::Clock::time_point ticked;
    loop.SetTimer(3, milliseconds(30), [&] { ticked = EventLoop::Clock::now(); });
    std::this_thread::sleep_for(milliseconds(20));
    // Sets the same id again 20 ms into the first period of 30 ms.
    loop.SetTimer(3, milliseconds(30), [&] { ticked = EventLoop::Clock::now(); });
    loop.RunUntil([&] { return ticked != EventLoop::Clock::time_point(); });
    // 20 ms of sleep and a whole new period of 30 ms make 50; a timer that kept its old period
    // would tick at about 30.
    EXPECT_GE(ticked - start, milliseconds(50));
}

TEST(EventLoopTest, NestedRunHandlesTimersAndPostsThenTheOuterGoesOn) {
    EventLoop loop;
    std::vector<std::string> order;
    bool nestedDone = false;
    loop.Post([&] {
        order.push_back("outer call");
        // As a prompt waits: the loop goes on inside this call.
        loop.SetTimer(7, milliseconds(1), [&] {
            // The timer ends itself on its first tick, so "tick" stands in the list only once.
            loop.KillTimer(7);
            order.push_back("tick");
            loop.Post([&] {
                order.push_back("posted inside");
                nestedDone = true;
            });
        });
        // Runs the loop inside a call that the loop itself is making; it can end only if timers
        // and posts are served at this depth too.
        loop.RunUntil([&] { return nestedDone; });
        order.push_back("outer call returns");
    });
    // Shows that the outer loop still reaches its own condition after the nested one has returned.
    bool outerDone = false;
    loop.Post([&] { outerDone = true; });
    loop.RunUntil([&] { return outerDone; });
    EXPECT_EQ(order, (std::vector<std::string>{"outer call", "tick", "posted inside",
                                               "outer call returns"}));
}

TEST(EventLoopTest, WatchFollowsTheDescriptorItIsGiven) {
    int first[2];
    int second[2];
    ASSERT_EQ(::pipe(first), 0);
    ASSERT_EQ(::pipe(second), 0);
    EventLoop loop;
    int watched = first[0];
    std::string read;
    // The descriptor is given as a function, so changing the variable is enough to move the watch.
    loop.Watch([&] { return watched; },
               [&] {
                   char c = 0;
                   // Takes one byte a call, so the length of the text counts the calls that read
                   // something.
                   ASSERT_EQ(::read(watched, &c, 1), 1);
                   read += c;
               });
    ASSERT_EQ(::write(first[1], "a", 1), 1);
    loop.RunUntil([&] { return read.size() == 1; });
    // As after a port change: the endpoint has a new descriptor, and the old one is not read.
    watched = second[0];
    // Would appear in the result as "ax" if the old pipe were still read.
    ASSERT_EQ(::write(first[1], "x", 1), 1);
    ASSERT_EQ(::write(second[1], "b", 1), 1);
    loop.RunUntil([&] { return read.size() == 2; });
    EXPECT_EQ(read, "ab");
    for (int fd : {first[0], first[1], second[0], second[1]}) {
        ::close(fd);
    }
}

} // namespace
