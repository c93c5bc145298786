// Profile names and router fields compare without regard to the case of ASCII letters. Bytes
// above 0x7f are compared as they are: the text may come from any code page.
#pragma once

#include <algorithm>
#include <string_view>

inline char FoldAsciiCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b,
                              [](char x, char y) { return FoldAsciiCase(x) == FoldAsciiCase(y); });
}
