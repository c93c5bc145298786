#include "platform/string_table.h"

#include <cstdarg>
#include <cstdio>
#include <map>

namespace {

const std::map<unsigned, const char*>& Table() {
    static const std::map<unsigned, const char*> table = {
#define KOV_STRING(id, text) {id, text},
#include "strings.def"
#undef KOV_STRING
    };
    return table;
}

} // namespace

const char* LoadString(unsigned id) {
    auto it = Table().find(id);
    return it == Table().end() ? "" : it->second;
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
