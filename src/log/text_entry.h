// One entry of the monitor log: a block of text in one style, with its size on screen.
#pragma once

#include "platform/text_style.h"

#include <algorithm>
#include <string>

// Height and width are pixels on screen; -1 means not measured yet. Until the view measures
// an entry its height is the estimate made when it was appended.
struct TextEntry {
    int height = -1;
    int width = -1;
    TextStyle style = STYLE_NORMAL;
    std::string text;
};

// Lines of an entry's text: one more than its line breaks, an empty text being one line too.
inline int LineCount(const std::string& text) {
    return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}
