// The configuration dialog and its router dialog as prompts over the same model the desktop's
// window drives: the fields are edited by commands, the rows of the trusted router list by their
// numbers, and nothing is stored before "ok".
#pragma once

#include "dialogs/config_dlg.h"

#include <string>
#include <vector>

class ConsoleMessageBox;
class LoginSettings;
class Terminal;

class ConsoleConfig : public IConfigDlgHost {
public:
    ConsoleConfig(Terminal& terminal, ConsoleMessageBox& messageBox, LoginSettings& settings,
                  ReopenListenPort reopenListenPort);

    // One modal run of the configuration dialog: IDOK once stored, else IDCANCEL.
    int Run();

    int RunRouterDialog(CRouterDlg& dlg) override;
    void ShowMessage(const DialogMessage& message) override;

private:
    struct Fields {
        std::string site;
        std::string port;
        bool reject = false;
        bool notifications = true;
    };

    // Says why, when the command would change a setting the administrator locked.
    bool RefusedAsLocked(const CConfigDlg& dialog, const std::string& verb) const;
    void ShowDialog(const CConfigDlg& dialog, const Fields& fields) const;
    void ShowRouters(const CConfigDlg& dialog) const;
    // Selects the rows numbered in `words` (from 1) and only those; false when a number is bad.
    bool SelectRows(CConfigDlg& dialog, const std::vector<std::string>& words) const;
    // The dialog's own messages: those of the OK button.
    void ShowMessages(const DialogOutcome& outcome);

    Terminal& m_terminal;
    ConsoleMessageBox& m_messageBox;
    LoginSettings& m_settings;
    ReopenListenPort m_reopenListenPort;
};
