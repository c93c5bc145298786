#include "shell/login_app.h"

#include "dialogs/box_caption.h"
#include "dialogs/config_dlg_widget.h"
#include "dialogs/modal_windows.h"
#include "dialogs/qt_text.h"
#include "platform/string_table.h"
#include "platform/tray_icon.h"
#include "session/main_frame.h"
#include "shell/about_dlg.h"
#include "shell/bus_service.h"
#include "shell/command_ids.h"
#include "shell/main_frame_window.h"
#include "shell/prx_doc.h"
#include "shell/resources.h"
#include "shell/text_view.h"
#include "shell/view_command_target.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

// How long an Exit waits between looks at the boxes and dialogs it is closing.
constexpr int kExitWatchMs = 10;

// A command that opens a dialog brings the one of its kind that is open forward instead of
// opening a second inside it.
template <typename Dialog> bool BringOpenDialogForward() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && dynamic_cast<Dialog*>(window) != nullptr) {
            BringForward(*window);
            return true;
        }
    }
    return false;
}

} // namespace

CLoginApp::CLoginApp(const std::filesystem::path& profilePath, QString helpFolder,
                     std::function<void()> onClosed, const std::vector<int>& handedOver)
    : m_profile(profilePath), m_settings(m_profile, SystemProfile::Find()),
      m_help(std::move(helpFolder)), m_onClosed(std::move(onClosed)), m_instance(profilePath) {
    for (int fd : handedOver) {
        m_handedOver.emplace_back(fd);
    }
}

CLoginApp::~CLoginApp() = default;

CMainFrame& CLoginApp::Frame() {
    return m_pWindow->Frame();
}

bool CLoginApp::InitInstance() {
    m_settings.LoadSettings();

    if (m_instance.HandOverToRunningInstance()) {
        return false;
    }

    // The dialogs and boxes carry the program's icon; the monitor window shows the login state
    // in its own.
    QApplication::setWindowIcon(LoadIcon(IDI_APPLICATION_ICON));
    FitEveryBoxToItsCaption();

    m_pDocument = std::make_unique<CPRXDoc>();
    m_pWindow = std::make_unique<MainFrameWindow>(
        m_settings, *this, [this](unsigned context) { OpenHelp(context); }, LoadIcon(IDI_ROUTER),
        m_onClosed);
    for (UniqueFd& socket : m_handedOver) {
        m_pWindow->Endpoint().HandOver(socket.Release());
    }
    m_pTextView = std::make_unique<CTextView>(*m_pDocument, m_profile, m_pWindow->MessageBox());
    m_pTextView->SetHelp([this](unsigned context) { OpenHelp(context); });
    m_pViewCommands = std::make_unique<ViewCommandTarget>(*m_pTextView);
    m_pWindow->SetView({m_pTextView.get(), m_pTextView.get(), m_pViewCommands.get()});
    m_pWindow->setWindowTitle(ToQString(m_pDocument->GetWindowTitle()));
    QObject::connect(m_pDocument.get(), &CPRXDoc::TitleChanged, m_pWindow.get(), [this] {
        m_pWindow->setWindowTitle(ToQString(m_pDocument->GetWindowTitle()));
    });
    QObject::connect(m_pTextView.get(), &CTextView::CommandStatesChanged, m_pWindow.get(),
                     &MainFrameWindow::UpdateCommandUI);
    m_pWindow->OnWindowStateChanged([this] { OnMonitorStateChanged(); });
    m_exitWatch.setInterval(kExitWatchMs);
    QObject::connect(&m_exitWatch, &QTimer::timeout, m_pWindow.get(), [this] {
        if (QWidget* top = QApplication::activeModalWidget()) {
            if (auto* dialog = qobject_cast<QDialog*>(top)) {
                dialog->reject();
            } else {
                top->close();
            }
        } else if (ModalRun::Depth() == 0) {
            m_exitWatch.stop();
            OnAppExit();
        }
    });
    m_instance.Listen([this] {
        // A client on its way out leaves the Login to the start that asked.
        if (Frame().m_socket.Quitting() || m_pWindow->IsClosed()) {
            return false;
        }
        m_pWindow->PostCommand(ID_LOGIN);
        return true;
    });
    m_pQuitSignals = std::make_unique<QuitSignals>();
    if (m_pQuitSignals->Descriptor() >= 0) {
        m_pQuitNotifier =
            std::make_unique<QSocketNotifier>(m_pQuitSignals->Descriptor(), QSocketNotifier::Read);
        QObject::connect(m_pQuitNotifier.get(), &QSocketNotifier::activated, m_pWindow.get(),
                         [this] { OnQuitSignal(); });
    }

    // Without a notification area nothing could bring a hidden window back: it waits
    // minimised in the task bar instead, and the command that would hide it is disabled.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_bMonitorShown = false;
        m_bMonitorCmdEnabled = true;
        m_nMonitorHideCmd = SW_HIDE;
    } else {
        m_bMonitorShown = true;
        m_bMonitorCmdEnabled = false;
        m_nMonitorHideCmd = SW_MINIMIZE;
        m_pWindow->showMinimized();
        m_pWindow->TrayIcon().OnNotificationAreaArrived([this] { MoveIntoNotificationArea(); });
    }

    m_pWindow->OpenListenPort(static_cast<unsigned>(m_settings.m_nListenPort));
    m_pWindow->UpdateCommandUI();
    if (!m_settings.System().ReadNotice().empty()) {
        m_pTextView->AddText(m_settings.System().ReadNotice(), STYLE_NORMAL);
    }
    for (const std::string& error : {m_settings.System().LoadError(), m_settings.LoadError()}) {
        if (!error.empty()) {
            // The monitor window is mostly hidden: a box makes sure the user learns of it.
            m_pTextView->AddText("Error: " + error, STYLE_RED);
            m_pWindow->MessageBox().MessageBox(error, LoadString(IDS_APP_TITLE),
                                               MB_OK | MB_ICONEXCLAMATION);
        }
    }
    StartBusService();
    return true;
}

bool CLoginApp::OnCommand(unsigned id) {
    switch (id) {
    case ID_LOGIN:
        OnLogin();
        return true;
    case ID_SHOW_MONITOR:
        OnShowMonitor();
        return true;
    case ID_CONFIGURATION:
        OnConfiguration();
        return true;
    case ID_APP_ABOUT:
        OnAppAbout();
        return true;
    case ID_APP_EXIT:
        OnAppExit();
        return true;
    default:
        return false;
    }
}

std::optional<CommandState> CLoginApp::CommandUpdate(unsigned id) const {
    switch (id) {
    case ID_SHOW_MONITOR:
        return CommandState{m_bMonitorCmdEnabled, m_bMonitorShown};
    case ID_LOGIN:
    case ID_CONFIGURATION:
    case ID_APP_ABOUT:
    case ID_APP_EXIT:
        return CommandState{};
    default:
        return std::nullopt;
    }
}

void CLoginApp::OnLogin() {
    Frame().m_socket.OnLoginCommand();
}

void CLoginApp::OnShowMonitor() {
    if (m_bMonitorShown) {
        if (m_nMonitorHideCmd == SW_MINIMIZE) {
            m_pWindow->showMinimized();
        } else {
            m_pWindow->hide();
        }
        m_bMonitorShown = false;
    } else {
        m_bMonitorShown = true;
        m_pWindow->showNormal();
        // Above the window, the dialog that holds it stays in view.
        BringForward(*m_pWindow);
    }
}

void CLoginApp::OnMonitorStateChanged() {
    // A window the user minimised is off the screen: Show Monitor Window then brings it back at
    // the first click instead of putting it away for good.
    if (m_nMonitorHideCmd == SW_HIDE) {
        m_bMonitorShown = !m_pWindow->isMinimized();
        m_pWindow->UpdateCommandUI();
    }
}

void CLoginApp::MoveIntoNotificationArea() {
    // From now on as if the notification area had been there at start-up; a window the user
    // has not opened yet goes away into it.
    m_bMonitorCmdEnabled = true;
    m_nMonitorHideCmd = SW_HIDE;
    if (m_pWindow->isMinimized()) {
        m_pWindow->hide();
        m_bMonitorShown = false;
    }
    m_pWindow->UpdateCommandUI();
}

void CLoginApp::OnQuitSignal() {
    // A start from now on runs on its own: this client may still take seconds to end.
    m_instance.StopListening();
    m_nQuitSignal = m_pQuitSignals->Take();
    if (QApplication::activeModalWidget() != nullptr) {
        // A box or dialog runs a loop of its own, and the session goes on from where it
        // returns: the program cannot end in order under it.
        QuitSignals::EndAtOnce(m_nQuitSignal);
        return;
    }
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
    }
    Frame().QuitWithoutAsking();
}

void CLoginApp::OnConfiguration() {
    if (!BringOpenDialogForward<ConfigDlgWidget>()) {
        RunConfigDialog(m_pWindow->ConfigSetup());
    }
}

void CLoginApp::OnAppAbout() {
    if (!BringOpenDialogForward<CAboutDlg>()) {
        // Loaded for the first About box: the first picture decoded brings in every image
        // format plugin, which is work the start does not need.
        if (m_bmpAboutPicture.isNull()) {
            m_bmpAboutPicture = LoadBitmap(IDB_ABOUT_PICTURE);
            m_bmpAboutLogo = LoadBitmap(IDB_ABOUT_LOGO);
        }
        CAboutDlg about(m_bmpAboutPicture, m_bmpAboutLogo);
        about.exec();
    }
}

void CLoginApp::OnAppExit() {
    // Exit again while the question to quit is up: that question is the answer.
    if (Frame().AskingToQuit()) {
        if (QWidget* question = QApplication::activeModalWidget()) {
            BringForward(*question);
        }
        return;
    }
    if (ModalRun::Depth() > 0 || QApplication::activeModalWidget() != nullptr) {
        ExitOnceDialogsHaveClosed();
        return;
    }
    m_pWindow->close();
}

void CLoginApp::ExitOnceDialogsHaveClosed() {
    // Closing the frame inside a box's or dialog's own loop would end the program there, while
    // the session still means to go on from where the box returns. The boxes and dialogs close
    // as Cancel closes them, one that opens meanwhile too, and Exit runs once every modal run
    // has returned.
    m_exitWatch.start();
}

void CLoginApp::OpenHelp(unsigned context) {
    m_help.Open(context, nullptr);
}

void CLoginApp::StartBusService() {
    CSessionSocket& session = Frame().m_socket;
    BusHandlers handlers{
        [this, &session] { return ReadLoginStatus(session, m_pWindow->Endpoint().LocalPort()); },
        [this] {
            m_pWindow->PostCommand(ID_LOGIN);
            return std::string();
        },
        [this, &session] {
            std::string refusal = DisconnectRefusal(session);
            if (refusal.empty()) {
                // As the login dialog's Disconnect button, from the loop: the session may have
                // ended meanwhile.
                QTimer::singleShot(0, m_pWindow.get(), [&session] {
                    if (session.Authenticated()) {
                        session.Disconnect(DISCONNECT_BUTTON);
                    }
                });
            }
            return refusal;
        },
        [this] {
            if (!m_bMonitorCmdEnabled) {
                return std::string("Show Monitor Window is disabled: without a notification area "
                                   "the monitor window stays in the task bar.");
            }
            m_pWindow->PostCommand(ID_SHOW_MONITOR);
            return std::string();
        }};
    m_pBusService = std::make_unique<BusService>(std::move(handlers));
    QString why;
    if (!m_pBusService->Start(&why)) {
        m_pBusService.reset();
        if (!why.isEmpty()) {
            m_pWindow->AddText(
                "\nkovlogin status and wait do not see this client: " + why.toStdString() + ".\n",
                STYLE_NORMAL);
        }
    }
}
