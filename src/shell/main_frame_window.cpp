/*
 * Connects the session's frame to Qt. The frame works on services that are members of the window,
 * and datagrams and timer ticks reach it through callbacks that capture the window. Commands from
 * m_actions are posted to the event loop, while keys and SendCommand run theirs at once; both ways
 * end in OnCommand, which then refreshes the actions. Opening the port sets a watch on the
 * endpoint's descriptor, and CloseFrame ends that watch and sets m_bClosed, after which close
 * requests no longer reach the frame.
 */
#include "shell/main_frame_window.h"

#include "shell/command_ids.h"
#include "shell/help_pages.h"
#include "shell/menu_resource.h"
#include "shell/monitor_status_bar.h"
#include "shell/resources.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QShortcut>
#include <QToolBar>
#include <QWhatsThis>

// Members are built in the order the header declares them, whatever the order here: m_dialogs
// takes ConfigSetup(), which reads m_settings, m_help and m_routerIcon, and m_frame takes
// m_platform, so those must stay declared earlier. The lambdas can name later members such as
// m_frame because they use them only when called.
MainFrameWindow::MainFrameWindow(LoginSettings& settings, ICommandTarget& app, HelpCallback help,
                                 QIcon routerIcon, std::function<void()> onClosed)
    : m_settings(settings), m_app(app), m_help(std::move(help)),
      m_routerIcon(std::move(routerIcon)), m_onClosed(std::move(onClosed)),
      m_actions(*this, [this](unsigned id) { PostCommand(id); }),
      m_timers([this](unsigned id) { m_frame.OnTimer(id); }), m_messageBox(this),
      m_dialogs(ConfigSetup(), m_help), m_dialogModels(m_dialogs, settings, *this),
      m_platform{m_endpoint, m_timers, m_messageBox, m_dialogModels, m_trayIcon,
                 *this,      *this,    m_notifier,   m_lookup},
      m_frame(m_platform, settings), m_watcher([this] { ReceiveDatagram(); }),
      m_lookupWatcher([this] { m_lookup.OnReadable(); }) {
    m_lookupWatcher.Watch(m_lookup.Descriptor());
    resize(640, 400);
    OnCreate();
}

MainFrameWindow::~MainFrameWindow() = default;

void MainFrameWindow::SetView(MonitorViewParts view) {
    m_view = view;
    setCentralWidget(m_view.widget);
    // Commands the view handles have a handler from here on, so their actions are set anew.
    UpdateCommandUI();
}

void MainFrameWindow::AddText(const std::string& text, TextStyle style) {
    // The session writes nothing before the view is there: its first line comes with the
    // listen port, which is opened after the view is made.
    if (m_view.log != nullptr) {
        m_view.log->AddText(text, style);
    }
}

void MainFrameWindow::OnCreate() {
    CreateMenuBar();

    m_wndToolBar = addToolBar(QStringLiteral("Toolbar"));
    // QMainWindow's saveState and restoreState tell tool bars apart by object name.
    m_wndToolBar->setObjectName(QStringLiteral("toolbar"));
    m_wndToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_wndToolBar->setIconSize(QSize(16, 16));
    for (unsigned id : ToolBarButtons()) {
        if (id == 0) {
            m_wndToolBar->addSeparator();
        } else {
            // The buttons use the actions held by m_actions, so UpdateCommandUI covers the tool
            // bar too.
            m_wndToolBar->addAction(m_actions.Action(id));
        }
    }

    m_wndStatusBar = new MonitorStatusBar(this);
    setStatusBar(m_wndStatusBar);

    CreateAccelerators();

    m_trayIcon.SetOwner(this);
    m_trayIcon.ChangeIcon(IDI_NOT_AUTHENTICATED);
}

void MainFrameWindow::CreateMenuBar() {
    // The count of sub-menus is not known here: the first index that yields no menu ends the loop.
    for (size_t index = 0;; ++index) {
        std::unique_ptr<QMenu> menu = LoadSubMenu(IDR_MAINFRAME, index);
        if (!menu) {
            break;
        }
        menuBar()->addMenu(menu.get());
        // QMenuBar::addMenu does not take ownership of the menu, so m_menus keeps it alive; moving
        // the pointer leaves the menu at its address.
        m_menus.push_back(std::move(menu));
    }
}

void MainFrameWindow::CreateAccelerators() {
    for (const Accelerator& accelerator : AcceleratorTable()) {
        auto* shortcut = new QShortcut(accelerator.keys, this);
        // Copied so that the lambda holds the number itself and not a reference into the loop.
        unsigned id = accelerator.id;
        connect(shortcut, &QShortcut::activated, this, [this, id] {
            // A key does nothing for a command its handler has disabled, as a menu item would.
            if (CommandUpdateOf(id).value_or(CommandState{false, false}).enabled) {
                OnCommand(id);
            }
        });
    }
}

ConfigDlgSetup MainFrameWindow::ConfigSetup() {
    return ConfigDlgSetup{m_settings, [this](int port) { ReopenListenPort(port); }, m_help,
                          m_routerIcon};
}

bool MainFrameWindow::OpenListenPort(unsigned port) {
    bool opened = m_frame.m_socket.OpenListenPort(port);
    // Set after the opening, since the descriptor is the one the endpoint has by then; the watch
    // is set whatever the result, which goes to the caller.
    m_watcher.Watch(m_endpoint.Descriptor());
    return opened;
}

void MainFrameWindow::ReceiveDatagram() {
    unsigned char buffer[KOV_MAX_DATAGRAM];
    UdpAddress sender;
    const int length = m_endpoint.ReceiveFrom(buffer, sizeof buffer, &sender);
    // A negative length means there is nothing to hand on; an empty datagram has length 0 and
    // still goes to the session.
    if (length >= 0) {
        m_frame.m_socket.OnDatagram(buffer, static_cast<size_t>(length), sender);
    }
}

void MainFrameWindow::ReopenListenPort(int port) {
    // Not a moment on a closed descriptor: the box of a failed opening runs an event loop.
    m_watcher.Stop();
    m_frame.m_socket.Close();
    OpenListenPort(static_cast<unsigned>(port));
}

void MainFrameWindow::OnCommand(unsigned id) {
    // The first taker ends the search: a help command reaches neither the view nor the
    // application, and before SetView the view is skipped.
    if (!OnHelpCommand(id) && !(m_view.commands && m_view.commands->OnCommand(id))) {
        m_app.OnCommand(id);
    }
    // The command may have changed what is enabled or checked, whoever ran it.
    UpdateCommandUI();
}

// The window is the context object of the queued call, so Qt drops the call if the window is
// destroyed first.
void MainFrameWindow::PostCommand(unsigned id) {
    QMetaObject::invokeMethod(
        this, [this, id] { OnCommand(id); }, Qt::QueuedConnection);
}

// The commands taken here are listed again in CommandUpdateOf; a new one belongs in both, or its
// state would be asked of the view and the application.
bool MainFrameWindow::OnHelpCommand(unsigned id) {
    switch (id) {
    case ID_HELP_FINDER:
    case ID_DEFAULT_HELP:
        m_help(HELP_CONTEXT_INDEX);
        return true;
    case ID_HELP:
        m_help(HELP_CONTEXT_MAIN_FRAME);
        return true;
    case ID_CONTEXT_HELP:
        QWhatsThis::enterWhatsThisMode();
        return true;
    default:
        return false;
    }
}

std::optional<CommandState> MainFrameWindow::CommandUpdateOf(unsigned id) const {
    switch (id) {
    case ID_HELP_FINDER:
    case ID_DEFAULT_HELP:
    case ID_HELP:
    case ID_CONTEXT_HELP:
        return CommandState{};
    default:
        break;
    }
    // Asks in the order in which OnCommand routes. An empty answer from the view passes the
    // question on to the application.
    if (m_view.commands != nullptr) {
        if (std::optional<CommandState> state = m_view.commands->CommandUpdate(id)) {
            return state;
        }
    }
    return m_app.CommandUpdate(id);
}

void MainFrameWindow::UpdateCommandUI() {
    for (const auto& [id, action] : m_actions.All()) {
        // A command nobody handles is shown disabled.
        CommandState state = CommandUpdateOf(id).value_or(CommandState{false, false});
        action->setEnabled(state.enabled);
        if (action->isCheckable()) {
            action->setChecked(state.checked);
        }
    }
}

void MainFrameWindow::SetBigIcon(unsigned iconId) {
    setWindowIcon(LoadIcon(iconId));
}

void MainFrameWindow::PostClose() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Tested when the call runs, not when it is posted, because the frame may have closed
            // in between.
            if (!m_bClosed) {
                m_frame.OnClose();
            }
        },
        Qt::QueuedConnection);
}

void MainFrameWindow::CloseFrame() {
    if (m_bClosed) {
        return;
    }
    // Set before the steps below, so that a second call made from within them returns at once and
    // m_onClosed runs once.
    m_bClosed = true;
    m_watcher.Stop();
    m_trayIcon.ChangeIcon(0);
    hide();
    m_onClosed();
}

std::unique_ptr<QMenu> MainFrameWindow::LoadSubMenu(unsigned menuId, size_t index) {
    std::unique_ptr<QMenu> menu = m_actions.LoadSubMenu(menuId, index);
    if (menu) {
        // Refreshes the states just before the menu opens, for the menu bar's menus as for those
        // loaded through ITrayIconOwner.
        connect(menu.get(), &QMenu::aboutToShow, this, &MainFrameWindow::UpdateCommandUI);
    }
    return menu;
}

void MainFrameWindow::SendCommand(unsigned id) {
    OnCommand(id);
}

bool MainFrameWindow::OnTrayNotification(unsigned id, QSystemTrayIcon::ActivationReason reason) {
    return m_trayIcon.HandleNotification(id, reason);
}

void MainFrameWindow::closeEvent(QCloseEvent* event) {
    // The frame decides: it asks first unless the session is idle, and closes itself through
    // CloseFrame.
    event->ignore();
    if (!m_bClosed) {
        m_frame.OnClose();
    }
}

void MainFrameWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    UpdateCommandUI();
}

void MainFrameWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // State changes of a hidden window are left out, and an unset handler is skipped because
    // calling an empty std::function throws.
    if (event->type() == QEvent::WindowStateChange && isVisible() && m_onStateChanged) {
        m_onStateChanged();
    }
}
