// The application object: it starts the program (settings, one instance per user and profile,
// pictures, document, monitor window and view, listen port), holds what the rest reaches
// globally, and handles the application's commands.
#pragma once

#include "platform/quit_signals.h"
#include "settings/login_settings.h"
#include "settings/profile_file.h"
#include "settings/unique_fd.h"
#include "shell/command_target.h"
#include "shell/help_pages.h"
#include "shell/instance_channel.h"

#include <QPixmap>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class BusService;
class CMainFrame;
class CPRXDoc;
class CTextView;
class MainFrameWindow;
class QSocketNotifier;
class ViewCommandTarget;

// How the monitor window is put away: hidden, or minimised where there is no notification area
// to bring it back from.
constexpr int SW_HIDE = 0;
constexpr int SW_MINIMIZE = 6;

class CLoginApp : public ICommandTarget {
public:
    // `helpFolder` holds the help pages (HelpPages::FindFolder for the installed program);
    // `onClosed` ends the program once the main frame has closed for good; `handedOver`: listen
    // sockets bound before the program started (see ListenSocketsHandedOver), taken for the port
    // each is bound to.
    CLoginApp(const std::filesystem::path& profilePath, QString helpFolder,
              std::function<void()> onClosed, const std::vector<int>& handedOver);
    ~CLoginApp() override;
    CLoginApp(const CLoginApp&) = delete;
    CLoginApp& operator=(const CLoginApp&) = delete;

    // False when this start ends here: another client runs for this profile and has been
    // handed the Login command.
    bool InitInstance();

    bool OnCommand(unsigned id) override;
    std::optional<CommandState> CommandUpdate(unsigned id) const override;

    void OnLogin();
    void OnShowMonitor();
    void OnConfiguration();
    void OnAppAbout();
    void OnAppExit();
    void OpenHelp(unsigned context);

    MainFrameWindow& Window() { return *m_pWindow; }
    CMainFrame& Frame();
    CTextView& TextView() { return *m_pTextView; }
    LoginSettings& Settings() { return m_settings; }
    // Whether the monitor window is on the screen, as Show Monitor Window's check says.
    bool MonitorShown() const { return m_bMonitorShown; }
    // Null until the first About box.
    const QPixmap& AboutPicture() const { return m_bmpAboutPicture; }
    const QPixmap& AboutLogo() const { return m_bmpAboutLogo; }
    const InstanceChannel& Instance() const { return m_instance; }
    // The signal (SIGINT, SIGTERM or SIGHUP) that ended the program; 0 when none did.
    int QuitSignal() const { return m_nQuitSignal; }

private:
    // A desktop without a notification area at start-up got one (the panel came up late).
    void MoveIntoNotificationArea();
    // The monitor window was minimised or restored while on the screen.
    void OnMonitorStateChanged();
    // Exit while boxes or dialogs are up: they close first, then Exit runs.
    void ExitOnceDialogsHaveClosed();
    // The system ends the program (logout, shutdown, kill): as Exit does, without a question.
    void OnQuitSignal();
    // The service on the session bus, when there is one: other programs see the session's state
    // and ask for the commands.
    void StartBusService();

    ProfileFile m_profile;
    LoginSettings m_settings;
    HelpPages m_help;
    std::function<void()> m_onClosed;
    InstanceChannel m_instance;
    // Until InitInstance gives them to the window's endpoint; closed here when it never does.
    std::vector<UniqueFd> m_handedOver;
    bool m_bMonitorShown = false;
    bool m_bMonitorCmdEnabled = false;
    int m_nMonitorHideCmd = SW_HIDE;
    QPixmap m_bmpAboutPicture;
    QPixmap m_bmpAboutLogo;
    int m_nQuitSignal = 0;

    // Destroyed from the bottom up: the bus service reads the session the window holds, the
    // view writes through the window's message box and shows the document.
    std::unique_ptr<CPRXDoc> m_pDocument;
    // Made by InitInstance: a client that hands over to a running one takes no signals.
    std::unique_ptr<QuitSignals> m_pQuitSignals;
    std::unique_ptr<QSocketNotifier> m_pQuitNotifier;
    // Runs while an Exit waits for the boxes and dialogs it closed.
    QTimer m_exitWatch;
    std::unique_ptr<MainFrameWindow> m_pWindow;
    // The window's central widget, whose parent it is: it goes first, or the window would
    // delete it a second time.
    std::unique_ptr<CTextView> m_pTextView;
    std::unique_ptr<ViewCommandTarget> m_pViewCommands;
    std::unique_ptr<BusService> m_pBusService;
};
