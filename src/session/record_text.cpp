/*
 * Turns bytes into hexadecimal text, high half first and leading zero kept: 0x0A becomes "0a".
 */
#include "session/record_text.h"

std::string HexText(const unsigned char* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}
