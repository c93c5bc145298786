// Menu 128, the accelerator table 128 and the tool bar: which command sits where. The menu is
// both the main window's menu bar and, its first sub-menu, the tray icon's popup.
#pragma once

#include <QKeySequence>

#include <span>

struct MenuItem {
    unsigned id; // 0: a separator
    const char* text;
};

struct SubMenu {
    const char* title;
    std::span<const MenuItem> items;
};

// The sub-menus of a menu resource; empty for a number that names no menu.
std::span<const SubMenu> FindMenu(unsigned menuId);

struct Accelerator {
    QKeySequence keys;
    unsigned id;
};

std::span<const Accelerator> AcceleratorTable();

// The keys a menu shows beside a command: its own in the accelerator table, or those of the
// command the keys run in its place (Ctrl+P prints as Print does); empty when there are none.
QKeySequence MenuKeys(unsigned id);

// The tool bar's buttons from left to right; 0 is a separator.
std::span<const unsigned> ToolBarButtons();

// The menu text of a command; nullptr for a command that is in no menu.
const char* MenuText(unsigned id);
