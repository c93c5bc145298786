#include "console/console_window.h"

#include "console/event_loop.h"
#include "console/terminal.h"
#include "platform/string_table.h"

bool ConsoleWindow::ChangeIcon(unsigned id) {
    if (id != m_nShownIcon && id != 0) {
        m_terminal.Print(std::string("[") + LoadString(id) + "]");
    }
    m_nShownIcon = id;
    return true;
}

void ConsoleWindow::SetBigIcon(unsigned /*iconId*/) {
    // The tray line already tells the state; a terminal has no window icon.
}

void ConsoleWindow::PostClose() {
    m_loop.Post([this] {
        if (!m_bClosed && m_onClose) {
            m_onClose();
        }
    });
}

void ConsoleWindow::CloseFrame() {
    m_bClosed = true;
    ChangeIcon(0);
    m_terminal.Close();
}
