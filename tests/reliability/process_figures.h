// What /proc tells about the processes and sockets a test started: their memory figures and
// contents, and the queue of a UDP socket.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// The child of this process whose command name is `name`, or -1.
pid_t ChildProcess(const std::string& name);

// A memory figure of /proc/PID/status in kB ("VmRSS", "VmHWM"), or -1.
long ProcessMemoryKb(pid_t pid, const std::string& field);

// The bytes waiting in the receive queue of the IPv4 UDP socket bound to `port`.
unsigned UdpQueueBytes(unsigned port);

// One readable mapping of a process and the bytes it held.
struct MemoryRegion {
    std::string name; // the mapped file, [heap], [stack], or "anonymous"
    std::string bytes;
};

// Everything the process can read of its own memory, read through /proc/PID/mem as a debugger
// does (root can, whatever the process allows). Mappings that cannot be read are left out.
std::vector<MemoryRegion> ProcessMemory(pid_t pid);
