// Text in the fixed-size, zero-terminated fields of the message record.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

// The text of a field, up to its zero or its end, whichever comes first: a field is never
// trusted to be terminated.
template <typename Char, size_t N> std::string FieldText(const Char (&field)[N]) {
    const char* bytes = reinterpret_cast<const char*>(field);
    return std::string(bytes, strnlen(bytes, N));
}

// Puts the text and its terminating zero into the field. False, with the field untouched, when
// the text does not fit: a cut credential would be a different one.
template <typename Char, size_t N> bool PutFieldText(Char (&field)[N], const std::string& text) {
    if (text.size() >= N) {
        return false;
    }
    std::memcpy(field, text.data(), text.size());
    field[text.size()] = 0;
    return true;
}

// The bytes as lower-case hexadecimal digits, two per byte.
std::string HexText(const unsigned char* bytes, size_t count);
