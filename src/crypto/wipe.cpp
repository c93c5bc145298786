#include "crypto/wipe.h"

#include <cstring>

void WipeBytes(void* data, size_t size) {
    if (data != nullptr && size != 0) {
        ::explicit_bzero(data, size);
    }
}

void WipeString(std::string& text) {
    // The terminating zero's place belongs to the buffer too.
    WipeBytes(text.data(), text.capacity() + 1);
    text.clear();
}
