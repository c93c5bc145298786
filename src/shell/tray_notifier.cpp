#include "shell/tray_notifier.h"

#include "settings/login_settings.h"
#include "shell/tray_icon.h"

namespace {

// The icon a notice shares with the box of the same news: the stop sign where the session's
// boxes have it.
QSystemTrayIcon::MessageIcon IconOf(LoginEvent event) {
    switch (event) {
    case LOGIN_AUTHENTICATED:
    case LOGIN_SESSION_ENDED:
        return QSystemTrayIcon::Information;
    case LOGIN_REFUSED:
        return QSystemTrayIcon::Warning;
    default:
        return QSystemTrayIcon::Critical;
    }
}

} // namespace

void TrayNotifier::NotifyLoginEvent(const LoginNotice& notice) {
    if (m_settings.m_bNotifications) {
        m_trayIcon.ShowMessage(notice.title, notice.text, IconOf(notice.event));
    }
}
