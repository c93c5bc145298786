#include "platform/string_table.h"

#include <cstdarg>
#include <cstdio>

const char* LoadString(unsigned id) {
    // A number that stands twice in the table is a duplicate case label: it fails to compile.
    switch (id) {
#define KOV_STRING(name, number, text)                                                             \
    case number:                                                                                   \
        return text;
#include "strings.def"
#undef KOV_STRING
    default:
        return "";
    }
}

std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<size_t>(length));
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
    va_end(args);
    return text;
}
