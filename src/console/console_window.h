// The main window and the tray icon on a terminal: the tray's state is told (its tip text) each
// time it changes, and closing the frame ends every prompt so that the program can return.
#pragma once

#include "platform/main_window.h"
#include "platform/tray_icon.h"

#include <functional>

class EventLoop;
class Terminal;

class ConsoleWindow : public ITrayIcon, public IMainWindow {
public:
    ConsoleWindow(EventLoop& loop, Terminal& terminal) : m_loop(loop), m_terminal(terminal) {}

    // What WM_CLOSE runs: the frame's close handling.
    void SetCloseHandler(std::function<void()> onClose) { m_onClose = std::move(onClose); }
    bool FrameClosed() const { return m_bClosed; }

    bool ChangeIcon(unsigned id) override;
    void SetBigIcon(unsigned iconId) override;
    void PostClose() override;
    void CloseFrame() override;

private:
    EventLoop& m_loop;
    Terminal& m_terminal;
    std::function<void()> m_onClose;
    unsigned m_nShownIcon = 0;
    bool m_bClosed = false;
};
