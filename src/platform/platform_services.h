// Everything the session engine needs of the desktop, handed to it as one bundle. The Qt shell
// and the terminal front end each own one of every service and pass references here.
#pragma once

#include "platform/datagram_transport.h"
#include "platform/host_lookup.h"
#include "platform/login_notifier.h"
#include "platform/main_window.h"
#include "platform/message_box.h"
#include "platform/monitor_log.h"
#include "platform/session_dialogs.h"
#include "platform/tray_icon.h"
#include "platform/window_timers.h"

struct PlatformServices {
    IDatagramTransport& transport; // the front end's endpoint
    IWindowTimers& timers;
    IMessageBox& messageBox;
    ISessionDialogs& dialogs;
    ITrayIcon& trayIcon;
    IMainWindow& mainWindow;
    IMonitorLog& log;
    ILoginNotifier& notifier;
    IHostLookup& lookup;
};
