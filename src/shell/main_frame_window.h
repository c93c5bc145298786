// The monitor window: the Qt main window around the session's main frame. It owns the session's
// desktop services (endpoint, timers, boxes, dialogs, tray icon), the tool bar and the status
// bar, hands the endpoint's datagrams and the timers' ticks to the frame, passes the session's
// log lines to the view, and routes every command: help here, the log's commands to the view,
// the rest to the application.
#pragma once

#include "dialogs/config_dlg_widget.h"
#include "dialogs/session_dialog_models.h"
#include "platform/background_host_lookup.h"
#include "platform/main_window.h"
#include "platform/platform_services.h"
#include "platform/udp_endpoint.h"
#include "session/main_frame.h"
#include "shell/command_actions.h"
#include "shell/command_target.h"
#include "shell/qt_message_box.h"
#include "shell/qt_session_dialogs.h"
#include "shell/qt_window_timers.h"
#include "shell/socket_watcher.h"
#include "shell/tray_icon.h"
#include "shell/tray_notifier.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <vector>

class LoginSettings;
class MonitorStatusBar;
class QToolBar;

// The monitor view as the window needs it: the widget in the middle, the log the session
// writes to, and the view's commands.
struct MonitorViewParts {
    QWidget* widget;
    IMonitorLog* log;
    ICommandTarget* commands;
};

class MainFrameWindow : public QMainWindow,
                        public IMainWindow,
                        public IMonitorLog,
                        public ITrayIconOwner {
public:
    // `onClosed` runs when the frame has closed for good; the application then ends.
    MainFrameWindow(LoginSettings& settings, ICommandTarget& app, HelpCallback help,
                    QIcon routerIcon, std::function<void()> onClosed);
    ~MainFrameWindow() override;

    // The view is made after the frame, over the frame's message box; the window takes it as
    // its central widget.
    void SetView(MonitorViewParts view);
    IMessageBox& MessageBox() { return m_messageBox; }

    CMainFrame& Frame() { return m_frame; }
    CTrayIcon& TrayIcon() { return m_trayIcon; }
    QtSessionDialogs& Dialogs() { return m_dialogs; }
    QtWindowTimers& Timers() { return m_timers; }
    UdpEndpoint& Endpoint() { return m_endpoint; }
    const SocketWatcher& Watcher() const { return m_watcher; }
    CommandActions& Actions() { return m_actions; }
    QToolBar* ToolBar() const { return m_wndToolBar; }
    MonitorStatusBar* StatusBar() const { return m_wndStatusBar; }
    bool IsClosed() const { return m_bClosed; }

    // What the configuration dialogs are built with, from the Configuration command and from
    // the login dialog's button alike.
    ConfigDlgSetup ConfigSetup();
    // Opens the session's listen port and watches it.
    bool OpenListenPort(unsigned port);
    // The configuration changed the port: the socket is closed and opened on the new one.
    void ReopenListenPort(int port);

    // Runs a command now, whoever handles it.
    void OnCommand(unsigned id);
    // Runs a command from the event loop, once the caller has returned.
    void PostCommand(unsigned id);
    // Sets every action enabled and checked as its handler says.
    void UpdateCommandUI();
    // Called when the window was minimised or restored while on the screen (by the user, the
    // window manager or the program).
    void OnWindowStateChanged(std::function<void()> handler) {
        m_onStateChanged = std::move(handler);
    }

    // IMonitorLog: the session's lines go to the view.
    void AddText(const std::string& text, TextStyle style) override;

    // IMainWindow
    void SetBigIcon(unsigned iconId) override;
    void PostClose() override;
    void CloseFrame() override;

    // ITrayIconOwner
    std::unique_ptr<QMenu> LoadSubMenu(unsigned menuId, size_t index) override;
    void SendCommand(unsigned id) override;
    bool OnTrayNotification(unsigned id, QSystemTrayIcon::ActivationReason reason) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void OnCreate();
    // The endpoint is readable: its datagram goes to the session.
    void ReceiveDatagram();
    void CreateMenuBar();
    void CreateAccelerators();
    bool OnHelpCommand(unsigned id);
    std::optional<CommandState> CommandUpdateOf(unsigned id) const;

    LoginSettings& m_settings;
    ICommandTarget& m_app;
    MonitorViewParts m_view{nullptr, nullptr, nullptr};
    HelpCallback m_help;
    QIcon m_routerIcon;
    std::function<void()> m_onClosed;
    std::function<void()> m_onStateChanged;

    CommandActions m_actions;
    CTrayIcon m_trayIcon{128, 0};
    TrayNotifier m_notifier{m_trayIcon, m_settings};
    UdpEndpoint m_endpoint;
    BackgroundHostLookup m_lookup;
    QtWindowTimers m_timers;
    QtMessageBox m_messageBox;
    QtSessionDialogs m_dialogs;
    SessionDialogModels m_dialogModels;
    PlatformServices m_platform;
    CMainFrame m_frame;
    SocketWatcher m_watcher;
    SocketWatcher m_lookupWatcher;

    std::vector<std::unique_ptr<QMenu>> m_menus;
    QToolBar* m_wndToolBar = nullptr;
    MonitorStatusBar* m_wndStatusBar = nullptr;
    bool m_bClosed = false;
};
