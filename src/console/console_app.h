// The terminal front end as a whole: the settings, the session's main frame with every platform
// service on the terminal, and the idle prompt with the application's commands.
#pragma once

#include "bus/sd_bus_service.h"
#include "console/console_config.h"
#include "console/console_dialogs.h"
#include "console/console_log.h"
#include "console/console_message_box.h"
#include "console/console_notifier.h"
#include "console/console_timers.h"
#include "console/console_window.h"
#include "console/event_loop.h"
#include "console/terminal.h"
#include "dialogs/session_dialog_models.h"
#include "platform/background_host_lookup.h"
#include "platform/platform_services.h"
#include "platform/udp_endpoint.h"
#include "session/main_frame.h"
#include "settings/login_settings.h"
#include "settings/profile_file.h"

#include <filesystem>
#include <string>
#include <vector>

class ConsoleApp {
public:
    // `handedOver`: listen sockets bound before the program started (see
    // ListenSocketsHandedOver), taken for the port each is bound to.
    ConsoleApp(const std::filesystem::path& profilePath, unsigned tickMs,
               const std::vector<int>& handedOver);

    // Starts as the desktop application does, then serves the prompt until the frame closes.
    // The exit status.
    int Run();

private:
    // The endpoint is readable: its datagram goes to the session.
    void ReceiveDatagram();
    void Execute(const std::string& line);
    void Disconnect();
    void SaveLog(const std::string& path);
    void QuitAtEndOfInput();
    // The service on the session bus, when there is one: other programs see the session's state
    // and ask for its commands.
    void StartBusService();

    EventLoop m_loop;
    Terminal m_terminal{m_loop};
    ConsoleLog m_log{m_terminal};
    ConsoleMessageBox m_messageBox{m_terminal};
    ConsoleWindow m_window{m_loop, m_terminal};
    ConsoleTimers m_timers;
    ProfileFile m_profile;
    LoginSettings m_settings{m_profile, SystemProfile::Find()};
    UdpEndpoint m_endpoint;
    BackgroundHostLookup m_lookup;
    ConsoleConfig m_config;
    ConsoleDialogs m_dialogs;
    SessionDialogModels m_dialogModels{m_dialogs, m_settings, m_log};
    ConsoleNotifier m_notifier{m_terminal, m_settings};
    PlatformServices m_services{m_endpoint, m_timers, m_messageBox, m_dialogModels, m_window,
                                m_window,   m_log,    m_notifier,   m_lookup};
    CMainFrame m_frame{m_services, m_settings};
    SdBusService m_bus;
    // The monitor document's title; a save puts the file's path after it.
    std::string m_strDocumentTitle;
};
