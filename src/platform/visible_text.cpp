/*
 * Copies text to a new string and writes as \xHH what a terminal could obey or could not decode.
 * Both public conversions run the same scan and differ only in whether line breaks and tabs stay.
 * Each step consumes one ASCII byte, one valid UTF-8 sequence or one invalid byte, so the scan
 * moves on through any input. HasControlCharacters is a separate test that converts nothing.
 */
#include "platform/visible_text.h"

namespace {

// The length of the valid UTF-8 sequence at the start of `text`, or 0 when it is none: overlong
// forms, surrogates and code points above U+10FFFF are not valid.
size_t Utf8SequenceLength(std::string_view text) {
    // Unsigned, because a plain char may be negative from 0x80 up. The text must not be empty:
    // byte 0 is read unchecked.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 could only begin overlong forms, and 80 to BF only continue a sequence.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 80 80 would be overlong, and ED A0 80 would be the surrogate U+D800.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // F0 90 80 80 is U+10000 and F4 8F BF BF is U+10FFFF, the two ends of the four-byte range.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size is tested first, so a sequence cut off by the end of the text is never read past
    // it.
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

void AppendEscaped(std::string& out, unsigned char byte) {
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
}

std::string Visible(std::string_view text, bool keepLayout) {
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            const bool layout = keepLayout && (byte == '\n' || byte == '\t');
            if ((byte < 0x20 || byte == 0x7F) && !layout) {
                AppendEscaped(out, byte);
            } else {
                out += static_cast<char>(byte);
            }
            ++at;
            continue;
        }
        const size_t length = Utf8SequenceLength(text.substr(at));
        // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F in UTF-8.
        const bool c1 =
            length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
        if (length == 0 || c1) {
            // After an invalid byte the scan resumes at the very next one: E2 41 becomes \xe2A. A
            // C1 control is escaped whole: C2 9B becomes \xc2\x9b.
            const size_t count = length == 0 ? 1 : length;
            for (size_t i = 0; i < count; ++i) {
                AppendEscaped(out, static_cast<unsigned char>(text[at + i]));
            }
            at += count;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return out;
}

} // namespace

std::string VisibleText(std::string_view text) {
    return Visible(text, false);
}

std::string VisibleLayout(std::string_view text) {
    return Visible(text, true);
}

// Looks at single bytes, so C1 controls and broken UTF-8 are not reported.
bool HasControlCharacters(std::string_view text) {
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return true;
        }
    }
    return false;
}
