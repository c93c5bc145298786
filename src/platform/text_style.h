// How a monitor log entry looks: its colour on screen, its font variant on paper.
#pragma once

enum TextStyle : int {
    STYLE_NORMAL = 0, // the desktop's window-text colour; status lines
    STYLE_BLUE = 1,   // session events
    STYLE_RED = 2,    // errors
    STYLE_GREY = 3,   // available, used by nobody
};
