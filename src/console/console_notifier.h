// The notices of the login state on a terminal: the bell, which a terminal emulator turns into
// its own notice (an urgent window, a badge) while the user looks elsewhere. The words are
// already in the monitor log on the screen.
#pragma once

#include "platform/login_notifier.h"

class LoginSettings;
class Terminal;

class ConsoleNotifier : public ILoginNotifier {
public:
    ConsoleNotifier(Terminal& terminal, const LoginSettings& settings)
        : m_terminal(terminal), m_settings(settings) {}

    // Rings the bell when the user wants notices and stdout is a terminal.
    void NotifyLoginEvent(const LoginNotice& notice) override;

private:
    Terminal& m_terminal;
    const LoginSettings& m_settings;
};
