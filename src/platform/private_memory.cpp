#include "platform/private_memory.h"

#include <sys/prctl.h>

bool KeepMemoryPrivate() {
    // Not dumpable: no core file, and ptrace and /proc/PID/mem are for root only.
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}
