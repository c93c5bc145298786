/*
 * Rings the bell for a notice, reading the setting afresh each time.
 */
#include "console/console_notifier.h"

#include "console/terminal.h"
#include "settings/login_settings.h"

void ConsoleNotifier::NotifyLoginEvent(const LoginNotice& /*notice*/) {
    if (m_settings.m_bNotifications) {
        m_terminal.Beep();
    }
}
