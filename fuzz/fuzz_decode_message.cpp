// DecodeMessage on anything: the input is the router key (64 bytes), the session key (8 bytes)
// and then the datagram, so that digests and signatures can be good as well as bad.
#include "session/session_message.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unsigned char routerKey[64] = {};
    unsigned char sessionKey[8] = {};
    const size_t routerBytes = std::min(size, sizeof routerKey);
    std::memcpy(routerKey, data, routerBytes);
    const size_t sessionBytes = std::min(size - routerBytes, sizeof sessionKey);
    std::memcpy(sessionKey, data + routerBytes, sessionBytes);
    const size_t keyBytes = routerBytes + sessionBytes;

    SessionMessage msg;
    std::memset(&msg, 0, sizeof msg);
    DecodeMessage(&msg, data + keyBytes, static_cast<int>(size - keyBytes), routerKey, sessionKey);
    return 0;
}
