/* A name server that keeps the client waiting, for the end-to-end tests: preloaded into the
 * client, it answers the name "gate.kov.test" (with 127.0.0.1) only once the file named by
 * KOV_RESOLVER_GATE exists, and passes every other name to the C library. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <netdb.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef int (*GetAddrInfo)(const char*, const char*, const struct addrinfo*, struct addrinfo**);

int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                struct addrinfo** result) {
    GetAddrInfo real = (GetAddrInfo)dlsym(RTLD_NEXT, "getaddrinfo");
    if (node != NULL && strcmp(node, "gate.kov.test") == 0) {
        const char* gate = getenv("KOV_RESOLVER_GATE");
        while (gate != NULL && access(gate, F_OK) != 0) {
            usleep(10000);
        }
        node = "127.0.0.1";
    }
    return real(node, service, hints, result);
}
