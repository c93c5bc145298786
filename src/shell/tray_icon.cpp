#include "shell/tray_icon.h"

#include "dialogs/qt_text.h"
#include "platform/string_table.h"
#include "shell/resources.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>

namespace {

// The notification area's tip field: 63 characters and the terminator.
constexpr size_t kTipLength = 63;
// Long enough to be read by someone who looks up from other work.
constexpr int kMessageMs = 10000;
// How often a program without a notification area looks for one that came up since.
constexpr int kAreaWatchMs = 1000;

} // namespace

CTrayIcon::CTrayIcon(unsigned id, unsigned menuId)
    : m_szTip(CutTip(LoadString(id))), m_nId(id), m_nMenuId(menuId != 0 ? menuId : id) {
    m_areaWatch.setInterval(kAreaWatchMs);
    connect(&m_areaWatch, &QTimer::timeout, this, [this] {
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            return;
        }
        const QIcon icon = m_hWaitingIcon;
        ApplyIcon(&icon, nullptr);
    });
    qApp->installEventFilter(this);
}

CTrayIcon::~CTrayIcon() {
    ChangeIcon(0);
}

std::string CTrayIcon::CutTip(const std::string& tip) {
    return tip.substr(0, kTipLength);
}

void CTrayIcon::SetOwner(ITrayIconOwner* owner) {
    if (m_pOwner == nullptr && owner != nullptr) {
        connect(&m_tray, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (m_pOwner != nullptr) {
                        m_pOwner->OnTrayNotification(m_nId, reason);
                    }
                });
    }
    m_pOwner = owner;
    // The icon's own menu: Qt opens it on a right click on an embedded icon, and exports it to
    // a StatusNotifierItem host (com.canonical.dbusmenu), which shows it itself.
    m_contextMenu = owner != nullptr ? owner->LoadSubMenu(m_nMenuId, 0) : nullptr;
    if (m_contextMenu && !m_contextMenu->actions().isEmpty()) {
        m_contextMenu->setDefaultAction(m_contextMenu->actions().first());
    }
    m_tray.setContextMenu(m_contextMenu.get());
}

QWindow* CTrayIcon::EmbeddedIconWindow() {
    // Qt's window for an icon in an XEmbed tray goes by this name; a StatusNotifierItem has no
    // window at all.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("QSystemTrayIconSys")) {
            return window->windowHandle();
        }
    }
    return nullptr;
}

bool CTrayIcon::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget->isWindow() && widget->isModal()) {
            FollowModalWindow(event->type() == QEvent::Show ? widget : nullptr);
        }
    }
    return QObject::eventFilter(watched, event);
}

void CTrayIcon::FollowModalWindow(QWidget* shown) {
    QWindow* icon = EmbeddedIconWindow();
    if (icon == nullptr) {
        return;
    }
    // A window shown is the new top; after one hid, the top is what is left.
    QWidget* top = shown != nullptr ? shown : QApplication::activeModalWidget();
    icon->setTransientParent(top != nullptr ? top->windowHandle() : nullptr);
}

bool CTrayIcon::ChangeIcon(unsigned id) {
    if (id == 0) {
        return ApplyIcon(nullptr, nullptr);
    }
    m_szTip = CutTip(LoadString(id));
    QIcon icon = LoadIcon(id);
    return ApplyIcon(&icon, nullptr);
}

bool CTrayIcon::ApplyIcon(const QIcon* icon, const std::string* tip) {
    enum class Operation { Add, Modify, Delete } operation;
    if (icon != nullptr) {
        operation = IsShown() ? Operation::Modify : Operation::Add;
        m_hIcon = *icon;
    } else {
        // Nothing is to be shown, neither now nor once a notification area comes up.
        m_areaWatch.stop();
        m_hWaitingIcon = QIcon();
        if (!IsShown()) {
            return true;
        }
        operation = Operation::Delete;
    }
    if (tip != nullptr) {
        m_szTip = CutTip(*tip);
    }

    bool result = true;
    switch (operation) {
    case Operation::Add:
        result = QSystemTrayIcon::isSystemTrayAvailable();
        if (result) {
            m_tray.setIcon(m_hIcon);
            m_tray.setToolTip(ToQString(m_szTip));
            m_tray.show();
        }
        break;
    case Operation::Modify:
        m_tray.setIcon(m_hIcon);
        m_tray.setToolTip(ToQString(m_szTip));
        break;
    case Operation::Delete:
        m_tray.hide();
        break;
    }
    if (operation == Operation::Delete || !result) {
        m_hIcon = QIcon();
    }
    if (!result) {
        WatchForNotificationArea(*icon);
    } else if (operation == Operation::Add && m_areaWatch.isActive()) {
        // The icon waited for a notification area, and one has come up: the owner hears of it
        // from the event loop, not from inside whatever changed the icon.
        m_areaWatch.stop();
        m_hWaitingIcon = QIcon();
        if (m_onAreaArrived) {
            QMetaObject::invokeMethod(this, m_onAreaArrived, Qt::QueuedConnection);
        }
    }
    return result;
}

void CTrayIcon::WatchForNotificationArea(const QIcon& icon) {
    m_hWaitingIcon = icon;
    if (!m_areaWatch.isActive()) {
        m_areaWatch.start();
    }
}

void CTrayIcon::OnNotificationAreaArrived(std::function<void()> handler) {
    m_onAreaArrived = std::move(handler);
}

bool CTrayIcon::HandleNotification(unsigned id, QSystemTrayIcon::ActivationReason reason) {
    // A host's Activate comes as a left click; on an embedded icon a left click is no command.
    const bool activate =
        reason == QSystemTrayIcon::Trigger && IsShown() && EmbeddedIconWindow() == nullptr;
    if (id != m_nId || (reason != QSystemTrayIcon::Context &&
                        reason != QSystemTrayIcon::DoubleClick && !activate)) {
        return false;
    }
    if (reason == QSystemTrayIcon::Context && m_contextMenu && m_contextMenu->isVisible()) {
        return true; // Qt opened the icon's menu on the click already
    }
    std::unique_ptr<QMenu> popup = m_pOwner ? m_pOwner->LoadSubMenu(m_nMenuId, 0) : nullptr;
    if (!popup || popup->actions().isEmpty()) {
        return false;
    }
    QAction* first = popup->actions().first();
    if (reason == QSystemTrayIcon::Context) {
        popup->setDefaultAction(first);
        // The chosen command is posted to the owner; it runs once the popup has closed.
        popup->exec(QCursor::pos());
    } else {
        m_pOwner->SendCommand(first->data().toUInt());
    }
    return true;
}

bool CTrayIcon::ShowMessage(const std::string& title, const std::string& text,
                            QSystemTrayIcon::MessageIcon icon) {
    if (!IsShown()) {
        return false;
    }
    m_tray.showMessage(ToQString(title), ToQString(text), icon, kMessageMs);
    return true;
}
