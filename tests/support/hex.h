// Hexadecimal text for test vectors and failure messages.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

inline std::string ToHex(const unsigned char* bytes, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        // High half first: 0xa5 becomes "a5".
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0f];
    }
    return text;
}

// The elements must be one byte wide, since size() is passed on as a count of bytes.
template <typename Bytes> std::string ToHex(const Bytes& bytes) {
    return ToHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

inline std::vector<unsigned char> FromHex(const std::string& text) {
    // Two digits make a byte, so "0aff" gives 10 and 255 and an odd length is refused. stoul
    // throws when a pair does not start with a number.
    if (text.size() % 2 != 0) {
        throw std::invalid_argument("odd hex length");
    }
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        bytes.push_back(static_cast<unsigned char>(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}
