// The string table of res/strings.def, by resource number.
#pragma once

#include <string>
#include <type_traits>

// The names of the table's numbers (IDS_LOGIN_FAILED, ...), made from the table itself: a
// misspelt name fails to compile, and a name given twice too.
#define KOV_STRING(name, number, text) constexpr unsigned name = number;
#include "strings.def"
#undef KOV_STRING

// The text of a resource string; "" for a number the table does not hold.
const char* LoadString(unsigned id);

// printf-style formatting of a text the program owns (a resource string or a literal).
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace string_table_detail {
inline const char* FormatArg(const std::string& s) { return s.c_str(); }
template <typename T>
    requires std::is_arithmetic_v<T> || std::is_pointer_v<T>
T FormatArg(T value) {
    return value;
}
} // namespace string_table_detail

// A resource string formatted with the arguments; std::string arguments fill "%s".
template <typename... Args> std::string FormatString(unsigned id, const Args&... args) {
    using string_table_detail::FormatArg;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    return FormatText(LoadString(id), FormatArg(args)...);
#pragma GCC diagnostic pop
}
