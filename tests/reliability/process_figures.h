// What /proc tells about the processes and sockets a test started: their memory figures and
// contents, and the queue of a UDP socket.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

// The child of this process whose command name is `name`, or -1.
pid_t ChildProcess(const std::string& name);

// A memory figure of /proc/PID/status in kB ("VmRSS", "VmHWM"), or -1.
long ProcessMemoryKb(pid_t pid, const std::string& field);

// The bytes waiting in the receive queue of the IPv4 UDP socket bound to `port`.
unsigned UdpQueueBytes(unsigned port);

// Every readable mapping of the process, read through /proc/PID/mem as a debugger does (root
// can, whatever the process allows), handed to `visit` one at a time with the mapped file's name,
// [heap], [stack] or "anonymous". Mappings of more than 1 GiB are reserved address space (a
// sanitizer's shadow), not the program's data, and are left out, as are those that cannot be
// read. The number of mappings read; 0 when the memory could not be opened.
size_t VisitProcessMemory(
    pid_t pid, const std::function<void(const std::string& name, const std::string& bytes)>& visit);
