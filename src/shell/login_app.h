// The application object: it starts the program (settings, one instance per user and profile,
// pictures, document, monitor window and view, listen port), holds what the rest reaches
// globally, and handles the application's commands.
#pragma once

#include "platform/quit_signals.h"
#include "settings/login_settings.h"
#include "settings/profile_file.h"
#include "shell/command_target.h"
#include "shell/help_pages.h"
#include "shell/instance_channel.h"

#include <QIcon>
#include <QPixmap>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>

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
    // `onClosed` ends the program once the main frame has closed for good.
    CLoginApp(const std::filesystem::path& profilePath, QString helpFolder,
              std::function<void()> onClosed);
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

    MainFrameWindow* m_pMainWindow = nullptr;
    CMainFrame* m_pMainFrame = nullptr;
    bool m_bMonitorShown = false;
    bool m_bMonitorCmdEnabled = false;
    int m_nMonitorHideCmd = SW_HIDE;
    QIcon m_hIconAuthenticated;
    QIcon m_hIconNotAuthenticated;
    QIcon m_hIconRouter;
    CTextView* m_pTextView = nullptr;
    ProfileFile m_profile;
    LoginSettings m_settings; // m_strUserNames, m_strCentralSite, m_nListenPort, ...
    QPixmap m_bmpAboutPicture;
    QPixmap m_bmpAboutLogo;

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

    HelpPages m_help;
    std::function<void()> m_onClosed;
    InstanceChannel m_instance;
    std::unique_ptr<CPRXDoc> m_pDocument;
    std::unique_ptr<MainFrameWindow> m_pWindow;
    std::unique_ptr<ViewCommandTarget> m_pViewCommands;
    // Made by InitInstance: a client that hands over to a running one takes no signals.
    std::unique_ptr<QuitSignals> m_pQuitSignals;
    std::unique_ptr<QSocketNotifier> m_pQuitNotifier;
    int m_nQuitSignal = 0;
    // Runs while an Exit waits for the boxes and dialogs it closed.
    QTimer m_exitWatch;
    std::unique_ptr<BusService> m_pBusService;
};
