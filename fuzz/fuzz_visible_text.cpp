// The visible form of outside text on any bytes. Besides the sanitizers' faults it stops when the
// visible form holds a byte a terminal would carry out (a C0 or C1 control, DEL, a line break or
// tab where the layout keeps none), is not valid UTF-8, loses a line break of the layout, or
// changes when made visible once more.
#include "platform/visible_text.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

// Decodes the text as UTF-8, by the book: false for anything not well-formed, and for a C1
// control (U+0080 to U+009F) or a control byte not in `allowed`.
bool Shown(const std::string& text, const std::string& allowed) {
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            if ((lead < 0x20 || lead == 0x7F) &&
                allowed.find(static_cast<char>(lead)) == std::string::npos)
                return false;
            ++i;
            continue;
        }
        const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || lead > 0xF4 || i + length > text.size())
            return false;
        uint32_t code = lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
            code <= 0x9F)
            return false;
        i += length;
    }
    return true;
}

size_t LineBreaks(const std::string& text) {
    size_t count = 0;
    for (char c : text)
        count += c == '\n' ? 1 : 0;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string visible = VisibleText(text);
    Require(Shown(visible, ""));
    Require(!HasControlCharacters(visible));
    Require(VisibleText(visible) == visible);
    Require(visible == text || visible.size() > text.size());

    const std::string layout = VisibleLayout(text);
    Require(Shown(layout, "\n\t"));
    Require(LineBreaks(layout) == LineBreaks(text));
    Require(VisibleLayout(layout) == layout);
    Require(VisibleLayout(visible) == visible);
    return 0;
}
