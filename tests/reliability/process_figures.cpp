/*
 * Reads figures about running processes and UDP sockets out of the text files under /proc and
 * hands them back as plain numbers or bytes. Each function opens its file anew and keeps nothing
 * between calls, so a result is a snapshot that may be out of date when it returns. A caller
 * usually finds a child's pid by its command name first and passes it to the memory functions; the
 * queue figure needs only a port.
 */
#include "reliability/process_figures.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

pid_t ChildProcess(const std::string& name) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // A process that ended since the listing leaves the line empty; the bracket check then
        // skips it.
        std::getline(stat, line);
        // pid (comm) state ppid ...: the name may hold blanks, so it is found by its brackets.
        const size_t open = line.find('(');
        // The last bracket, since a name may hold one itself: "7 (a) b) S 1" gives the name "a) b"
        // and the parent 1.
        const size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        // The kernel cuts this name to 15 characters, so a longer `name` finds nothing.
        if (parent == ::getpid() && line.substr(open + 1, close - open - 1) == name)
            return static_cast<pid_t>(std::stol(pid));
    }
    return -1;
}

long ProcessMemoryKb(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The colon keeps a field from matching a longer one that starts alike. The conversion
        // skips blanks and stops before the unit: "VmRSS:   5120 kB" gives 5120.
        if (line.starts_with(field + ":"))
            return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// Zero means an empty queue, but also that no socket is bound to the port.
unsigned UdpQueueBytes(unsigned port) {
    // sl local_address rem_address st tx_queue:rx_queue ..., addresses as HEXIP:HEXPORT
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);
    unsigned most = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        const size_t colon = local.find(':');
        // Ports are in hexadecimal here: "0100007F:1F90" is port 8080.
        if (colon == std::string::npos || std::stoul(local.substr(colon + 1), nullptr, 16) != port)
            continue;
        const size_t split = queues.find(':');
        if (split != std::string::npos)
            most = std::max(
                most, static_cast<unsigned>(std::stoul(queues.substr(split + 1), nullptr, 16)));
    }
    return most;
}

size_t VisitProcessMemory(
    pid_t pid,
    const std::function<void(const std::string& name, const std::string& bytes)>& visit) {
    constexpr unsigned long kLargest = 1ul << 30;
    const std::string proc = "/proc/" + std::to_string(pid);
    const int mem = ::open((proc + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (mem < 0)
        return 0;
    size_t visited = 0;
    // start-end perms offset device inode [name]
    std::ifstream maps(proc + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, name;
        fields >> range >> perms >> offset >> device >> inode;
        std::getline(fields >> std::ws, name);
        if (perms.empty() || perms[0] != 'r' || name == "[vvar]" || name == "[vsyscall]")
            continue;
        const size_t dash = range.find('-');
        const unsigned long start = std::stoul(range.substr(0, dash), nullptr, 16);
        const unsigned long end = std::stoul(range.substr(dash + 1), nullptr, 16);
        if (end - start > kLargest)
            continue;
        // The buffer lives for one mapping only, so `visit` must copy what it wants to keep.
        std::string bytes(end - start, '\0');
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::pread(mem, bytes.data() + done, bytes.size() - done,
                                        static_cast<off_t>(start + done));
            // A read may stop short of the end, hence the loop; after a failure the bytes read so
            // far are still visited.
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
        }
        bytes.resize(done);
        if (done != 0) {
            visit(name.empty() ? "anonymous" : name, bytes);
            ++visited;
        }
    }
    ::close(mem);
    return visited;
}
