// The notices of the login state as the notification area shows them: a message beside the
// tray icon, with the icon of its kind. Where there is no notification area there is no icon,
// and nowhere to show one.
#pragma once

#include "platform/login_notifier.h"

class CTrayIcon;
class LoginSettings;

class TrayNotifier : public ILoginNotifier {
public:
    TrayNotifier(CTrayIcon& trayIcon, const LoginSettings& settings)
        : m_trayIcon(trayIcon), m_settings(settings) {}

    // Shown when the user wants notices (the profile's "Notifications").
    void NotifyLoginEvent(const LoginNotice& notice) override;

private:
    CTrayIcon& m_trayIcon;
    const LoginSettings& m_settings;
};
