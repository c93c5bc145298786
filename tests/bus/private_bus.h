// A session bus of the test's own: dbus-daemon --session started for the test, its address in
// DBUS_SESSION_BUS_ADDRESS for the test and every program it starts. The user's bus is never
// touched.
#pragma once

#include <string>
#include <sys/types.h>

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus(); // ends the daemon and gives the environment back
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the daemon did not start.
    const std::string& Address() const { return m_strAddress; }

private:
    pid_t m_pid = -1;
    std::string m_strAddress;
    std::string m_strOldAddress;
    bool m_bHadAddress = false;
};
