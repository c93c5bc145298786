#include "crypto/random.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/random.h>

unsigned char* RandomBytes(unsigned char* buffer, int length) {
    int filled = 0;
    while (filled < length) {
        ssize_t got = getrandom(buffer + filled, static_cast<size_t>(length - filled), 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Without random bytes every challenge and session key would be predictable: better
            // no client than one that hands out guessable keys.
            std::perror("getrandom");
            std::abort();
        }
        filled += static_cast<int>(got);
    }
    return buffer;
}
