/*
 * Holds the menus, keys and tool bar as constant tables and answers lookups in them by command
 * number. The functions return spans over these tables, or pointers to their texts, which stay
 * valid for the whole run and need no freeing. A command is tied together across the tables by its
 * number alone, so a row can be moved or added without touching the lookups.
 */
#include "shell/menu_resource.h"

#include "log/monitor_log.h"
#include "shell/command_ids.h"
#include "shell/view_commands.h"

namespace {

const MenuItem kFirstSubMenu[] = {
    {ID_LOGIN, "&Login..."},
    {0, nullptr},
    {ID_SHOW_MONITOR, "&Show Monitor Window"},
    {ID_CONFIGURATION, "&Configuration..."},
    {0, nullptr},
    {ID_APP_ABOUT, "&About KOV Login..."},
    {ID_HELP_FINDER, "&Help Topics"},
    {0, nullptr},
    {ID_APP_EXIT, "E&xit"},
};

const MenuItem kWindowSubMenu[] = {
    {ID_FILE_SAVE, "Save"},       {ID_FILE_SAVE_AS, "Save As..."},        {0, nullptr},
    {ID_FILE_PRINT, "&Print..."}, {ID_FILE_PRINT_PREVIEW, "Pre&view..."},
};

// The order counts: sub-menus are asked for by index, and index 0 is the one the tray icon shows.
const SubMenu kMainFrameMenu[] = {
    {"&KOV", kFirstSubMenu},
    {"&Window", kWindowSubMenu},
};

// The monitor window's keys: they act while it is the active window.
const Accelerator kAccelerators[] = {
    {QKeySequence(Qt::Key_PageUp), ID_SCROLL_PAGE_UP},
    {QKeySequence(Qt::Key_PageDown), ID_SCROLL_PAGE_DOWN},
    {QKeySequence(Qt::Key_Up), ID_SCROLL_LINE_UP},
    {QKeySequence(Qt::Key_Down), ID_SCROLL_LINE_DOWN},
    {QKeySequence(Qt::Key_Left), ID_SCROLL_LEFT},
    {QKeySequence(Qt::Key_Right), ID_SCROLL_RIGHT},
    {QKeySequence(Qt::Key_Home), ID_SCROLL_FAR_LEFT},
    {QKeySequence(Qt::Key_End), ID_SCROLL_FAR_RIGHT},
    {QKeySequence(Qt::CTRL | Qt::Key_Home), ID_SCROLL_TOP},
    {QKeySequence(Qt::CTRL | Qt::Key_PageUp), ID_SCROLL_TOP_ALT},
    {QKeySequence(Qt::CTRL | Qt::Key_End), ID_SCROLL_BOTTOM},
    {QKeySequence(Qt::CTRL | Qt::Key_PageDown), ID_SCROLL_BOTTOM_ALT},
    {QKeySequence(Qt::CTRL | Qt::Key_S), ID_FILE_SAVE},
    {QKeySequence(Qt::CTRL | Qt::Key_P), ID_FILE_PRINT_ALT},
    {QKeySequence(Qt::SHIFT | Qt::Key_F1), ID_CONTEXT_HELP},
    {QKeySequence(Qt::Key_F1), ID_HELP},
};

// Commands in a menu whose keys run a twin of theirs: the twin does the same without asking
// whether it is enabled.
struct KeyTwin {
    unsigned menuId;
    unsigned keyId;
};
const KeyTwin kKeyTwins[] = {
    {ID_FILE_PRINT, ID_FILE_PRINT_ALT},
    {ID_FILE_SAVE, ID_FILE_SAVE_ALT},
};

// ID_CONTEXT_HELP has a button but no menu row, so MenuText gives nullptr for it.
const unsigned kToolBar[] = {
    ID_FILE_SAVE, ID_FILE_PRINT,   ID_FILE_PRINT_PREVIEW, 0, ID_LOGIN, ID_CONFIGURATION, 0,
    ID_APP_ABOUT, ID_CONTEXT_HELP,
};

} // namespace

std::span<const SubMenu> FindMenu(unsigned menuId) {
    if (menuId != IDR_MAINFRAME) {
        return {};
    }
    return kMainFrameMenu;
}

std::span<const Accelerator> AcceleratorTable() {
    return kAccelerators;
}

// The first row of the accelerator table that carries the command or its twin wins. ID_FILE_PRINT
// has no row of its own, so its twin ID_FILE_PRINT_ALT yields Ctrl+P; ID_FILE_SAVE is found under
// its own number and yields Ctrl+S; ID_HELP_FINDER matches no row and gets an empty sequence.
QKeySequence MenuKeys(unsigned id) {
    // A command without a twin is its own key command, which makes the second comparison below
    // harmless.
    unsigned keyId = id;
    for (const KeyTwin& twin : kKeyTwins) {
        if (twin.menuId == id) {
            keyId = twin.keyId;
        }
    }
    for (const Accelerator& accelerator : kAccelerators) {
        if (accelerator.id == id || accelerator.id == keyId) {
            return accelerator.keys;
        }
    }
    return {};
}

std::span<const unsigned> ToolBarButtons() {
    return kToolBar;
}

// The text comes back with its "&" mnemonic mark. For 0 the first separator matches, and its text
// is nullptr as well.
const char* MenuText(unsigned id) {
    for (const SubMenu& menu : kMainFrameMenu) {
        for (const MenuItem& item : menu.items) {
            if (item.id == id) {
                return item.text;
            }
        }
    }
    return nullptr;
}
