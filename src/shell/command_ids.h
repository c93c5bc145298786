// The commands of the monitor window, the tray menu, the tool bar and the keys, by the numbers
// the menus and the string table have always used: the status bar prompt and the tool tip of a
// command are the string of the same number. The monitor view's own commands (saving, printing,
// scrolling) are in view_commands.h and monitor_log.h.
#pragma once

constexpr unsigned ID_LOGIN = 32772;
constexpr unsigned ID_SHOW_MONITOR = 32773;
constexpr unsigned ID_CONFIGURATION = 32795;

constexpr unsigned ID_APP_ABOUT = 57664;
constexpr unsigned ID_APP_EXIT = 57665;
constexpr unsigned ID_HELP_FINDER = 57667;
constexpr unsigned ID_CONTEXT_HELP = 57669;
constexpr unsigned ID_HELP = 57670;
constexpr unsigned ID_DEFAULT_HELP = 57671;

// Menu, accelerator table and application icon share this number.
constexpr unsigned IDR_MAINFRAME = 128;
