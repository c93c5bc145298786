// The monitor view's file commands (menu, tool bar and keys share these ids). The scroll
// commands are in monitor_log.h beside the scrolling they do.
#pragma once

enum ViewCommand : unsigned {
    ID_FILE_SAVE = 57603,          // Ctrl+S, menu and tool bar; needs an entry in the log
    ID_FILE_SAVE_AS = 57604,       // menu; needs an entry in the log
    ID_FILE_PRINT = 57607,         // menu and tool bar; needs an entry in the log
    ID_FILE_PRINT_PREVIEW = 57609, // menu and tool bar; needs an entry in the log
    ID_FILE_SAVE_ALT = 32786,      // Save, always enabled
    ID_FILE_PRINT_ALT = 32787,     // Ctrl+P: Print, always enabled
};
