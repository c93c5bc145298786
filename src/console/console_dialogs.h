// The session's dialogs as prompts over the same models the desktop's windows drive: the login
// dialog, the new PIN, PIN mode and assigned PIN dialogs. Each waits in a nested run of the event
// loop, so the session goes on meanwhile and can close the login dialog from outside.
#pragma once

#include "dialogs/session_dialog_views.h"

#include <functional>
#include <optional>
#include <string>

class ConsoleMessageBox;
class ConsoleTimers;
class EventLoop;
class Terminal;
struct DialogOutcome;
struct LoginDlgControls;

class ConsoleDialogs : public ISessionDialogViews {
public:
    // `runConfiguration` runs the configuration dialog and gives its result. The PIN display
    // keeps the tick of `timers`.
    ConsoleDialogs(EventLoop& loop, const ConsoleTimers& timers, Terminal& terminal,
                   ConsoleMessageBox& messageBox, std::function<int()> runConfiguration);

    int RunLoginDialog(CLoginDlg& dialog) override;
    int RunNewPinDialog(CNewPinDlg& dialog) override;
    int RunPinModeDialog(CPinModeDlg& dialog) override;
    int RunShowPinDialog(CShowPinDlg& dialog) override;
    void BringLoginDialogForward(CLoginDlg& dialog) override;
    void PostLoginAbort(CLoginDlg& dialog) override;

private:
    int LoginDialogLoop(CLoginDlg& dialog);
    void ShowLoginDialog(const CLoginDlg& dialog) const;
    // A line of the login dialog that starts with "." is one of its buttons: the result that ends
    // the run, or 0 when the dialog stays open.
    int LoginCommand(CLoginDlg& dialog, const std::string& command);
    // One of the two PIN entries, as the dialog's filter lets it through, into `entry`; false
    // when the user gives up.
    bool AskPinEntry(CNewPinDlg& dialog, int control, std::string& entry);
    void ShowMessages(const DialogOutcome& outcome) const;
    void ShowHelp(unsigned helpContext) const;

    EventLoop& m_loop;
    const ConsoleTimers& m_timers;
    Terminal& m_terminal;
    ConsoleMessageBox& m_messageBox;
    std::function<int()> m_runConfiguration;
    // The login dialog on the screen, and the result a posted message ended it with.
    CLoginDlg* m_pLoginShown = nullptr;
    int m_nLoginEndedBy = 0;
};
