// What /proc tells about the processes and sockets a test started: their memory and the queue
// of a UDP socket.
#pragma once

#include <string>
#include <sys/types.h>

// The child of this process whose command name is `name`, or -1.
pid_t ChildProcess(const std::string& name);

// A memory figure of /proc/PID/status in kB ("VmRSS", "VmHWM"), or -1.
long ProcessMemoryKb(pid_t pid, const std::string& field);

// The bytes waiting in the receive queue of the IPv4 UDP socket bound to `port`.
unsigned UdpQueueBytes(unsigned port);
