/*
 * Runs the login, new PIN, PIN mode and show PIN dialogs as modal prompt loops, each over a model
 * that decides what is valid and when the dialog ends. A loop asks for a line, handles the dot
 * commands itself and hands other input to the model, whose result it returns. Two dialogs can
 * also end without input: a posted login abort or the PIN display timer sets a result, and the
 * condition passed to Ask notices it. The end state of the login is shared through members, the
 * others keep theirs in locals.
 */
#include "console/console_dialogs.h"

#include "console/console_help.h"
#include "console/console_message_box.h"
#include "console/console_timers.h"
#include "console/dialog_text.h"
#include "console/event_loop.h"
#include "console/terminal.h"
#include "crypto/wipe.h"
#include "dialogs/login_dlg.h"
#include "dialogs/new_pin_dlg.h"
#include "dialogs/pin_mode_dlg.h"
#include "dialogs/show_pin_dlg.h"

namespace {

// The assigned PIN dialog's display timer, apart from the frame's timers in the loop.
constexpr unsigned SHOW_PIN_TIMER_KEY = 0x10000 + 1;
constexpr int SHOW_PIN_SECONDS = 10;

bool IsCommand(const std::string& line) {
    // The test for an empty line must come first; plain Enter is an answer in these dialogs, not a
    // command.
    return !line.empty() && line[0] == '.';
}

} // namespace

ConsoleDialogs::ConsoleDialogs(EventLoop& loop, const ConsoleTimers& timers, Terminal& terminal,
                               ConsoleMessageBox& messageBox, std::function<int()> runConfiguration)
    : m_loop(loop), m_timers(timers), m_terminal(terminal), m_messageBox(messageBox),
      m_runConfiguration(std::move(runConfiguration)) {}

int ConsoleDialogs::RunLoginDialog(CLoginDlg& dialog) {
    // A login dialog can be started while another is still waiting at its prompt. Both members are
    // saved here and put back afterwards, so the inner run neither hides the outer dialog nor
    // loses an end already recorded for it.
    CLoginDlg* outer = m_pLoginShown;
    const int outerEndedBy = m_nLoginEndedBy;
    m_pLoginShown = &dialog;
    // Zero means still open; a result left from an earlier run would close this dialog at its
    // first prompt.
    m_nLoginEndedBy = 0;
    dialog.OnInitDialog();
    int result = LoginDialogLoop(dialog);
    // However the prompt ended, the dialog is off the screen now.
    dialog.m_bActive = 0;
    m_pLoginShown = outer;
    m_nLoginEndedBy = outerEndedBy;
    return result;
}

void ConsoleDialogs::ShowLoginDialog(const CLoginDlg& dialog) const {
    // Only commands whose controls are enabled are offered here; LoginCommand tests the same flags
    // again when one is typed.
    const LoginDlgControls& c = dialog.Controls();
    std::string text = Header(c.title) + "\n" + c.info + "\nCommands: .cancel";
    if (c.disconnectEnabled) {
        text += " .disconnect";
    }
    if (c.configurationEnabled) {
        text += " .config";
    }
    text += " .help";
    if (c.userNameEnabled && !dialog.UserNameChoices().empty()) {
        text += "\nRemembered:";
        for (const std::string& name : dialog.UserNameChoices()) {
            text += " " + name;
        }
    }
    m_terminal.Print(text);
}

int ConsoleDialogs::LoginDialogLoop(CLoginDlg& dialog) {
    // Passed to Ask, so that an abort arriving while the prompt waits can end it.
    auto ended = [this] { return m_nLoginEndedBy != 0; };
    // What the two fields hold: the combo box shows the most recent name, the passcode starts
    // empty, as the window does on every run.
    std::string userName =
        dialog.UserNameChoices().empty() ? std::string() : dialog.UserNameChoices().front();
    std::string passcode;
    WipeOnExit wipePasscode(passcode);
    int focus = CLoginDlg::IDC_USER_NAME;
    ShowLoginDialog(dialog);

    for (;;) {
        const LoginDlgControls& c = dialog.Controls();
        std::string prompt;
        bool secret = false;
        int field = 0;
        // The order decides what is asked. With OK disabled only commands make sense. Otherwise
        // the name comes first, unless the focus has moved to an enabled passcode field. With
        // neither field enabled, a bare OK prompt remains. If both are enabled, the first round
        // asks for the name and the second for the passcode.
        if (!c.okEnabled) {
            prompt = "Command > ";
        } else if (c.userNameEnabled && (focus == CLoginDlg::IDC_USER_NAME || !c.passcodeEnabled)) {
            field = CLoginDlg::IDC_USER_NAME;
            prompt = userName.empty() ? "Login: > " : "Login: [" + userName + "] > ";
        } else if (c.passcodeEnabled) {
            field = CLoginDlg::IDC_PASSCODE;
            prompt = WithoutMnemonic(c.passcodeLabel.value_or(CLoginDlg::PASSCODE_LABEL)) + " > ";
            secret = true;
        } else {
            prompt = "[OK] > ";
        }

        std::optional<std::string> line =
            m_terminal.Ask(prompt, secret ? PromptKind::SECRET : PromptKind::PLAIN, ended);
        // Tested before the missing line below: an aborted prompt has to return the abort's result
        // and not pass for a cancel by the user.
        if (ended()) {
            m_terminal.Print("(The login dialog was closed.)");
            return m_nLoginEndedBy;
        }
        if (!line) {
            return dialog.OnCancel();
        }
        if (IsCommand(*line)) {
            // Zero means the command left the dialog open; anything else is its final result.
            if (int result = LoginCommand(dialog, *line); result != 0) {
                return result;
            }
            // The configuration asks questions of its own, so an abort may have come in while the
            // command ran.
            if (ended()) {
                m_terminal.Print("(The login dialog was closed.)");
                return m_nLoginEndedBy;
            }
            continue;
        }
        if (field == CLoginDlg::IDC_USER_NAME) {
            // Enter alone keeps the name shown in brackets.
            if (!line->empty()) {
                userName = *line;
            }
            // The passcode is still to be asked. When its field is disabled, the name is enough
            // and control goes on to OnOK.
            if (c.passcodeEnabled) {
                focus = CLoginDlg::IDC_PASSCODE;
                continue;
            }
        } else if (field == CLoginDlg::IDC_PASSCODE) {
            passcode = *line;
            // The passcode now sits in the guarded string, so the line's own copy is wiped at
            // once.
            WipeString(*line);
        } else if (!c.okEnabled) {
            m_terminal.Print("The dialog can't be confirmed now; type one of its commands.");
            continue;
        }

        // Both values are passed whichever was asked last; after a rejected try the name may come
        // from an earlier round.
        DialogOutcome outcome = dialog.OnOK(userName, passcode);
        ShowMessages(outcome);
        if (outcome.Ends()) {
            return outcome.endResult;
        }
        // The model names the fields to empty before the next try. Any control other than the user
        // name stands for the passcode here.
        for (int control : outcome.emptyControls) {
            (control == CLoginDlg::IDC_USER_NAME ? userName : passcode).clear();
        }
        // Zero means the model asked for no particular focus, and the next round then starts at
        // the name.
        focus = outcome.focusControl != 0 ? outcome.focusControl : CLoginDlg::IDC_USER_NAME;
    }
}

int ConsoleDialogs::LoginCommand(CLoginDlg& dialog, const std::string& command) {
    const LoginDlgControls& c = dialog.Controls();
    if (command == ".cancel") {
        return dialog.OnCancel();
    }
    if (command == ".disconnect") {
        if (c.disconnectEnabled) {
            return dialog.OnDisconnect();
        }
        m_terminal.Print("Disconnect is not available: you are not authenticated.");
    } else if (command == ".config") {
        if (c.configurationEnabled) {
            // The configuration runs nested inside this command and its result goes to the model.
            // The login is printed again because the configuration's output has come in between.
            dialog.OnConfigurationClosed(m_runConfiguration());
            ShowLoginDialog(dialog);
        } else {
            m_terminal.Print("Configuration is not available during this step of the login.");
        }
    } else if (command == ".help") {
        ShowHelp(CLoginDlg::HELP_CONTEXT);
    } else {
        m_terminal.Print("Unknown command " + command + "; the commands are listed above.");
    }
    return 0;
}

void ConsoleDialogs::BringLoginDialogForward(CLoginDlg& /*dialog*/) {
    m_terminal.Print("(The login dialog is already open.)");
}

void ConsoleDialogs::PostLoginAbort(CLoginDlg& dialog) {
    // Queued and not run at once, so the abort takes effect from the event loop. The dialog is
    // captured by reference and must still exist when the loop gets to it.
    m_loop.Post([this, &dialog] {
        std::optional<int> result = dialog.OnLoginMessage(WM_LOGIN_ABORT);
        // An empty result leaves the dialog open. The pointer test keeps an abort meant for one
        // dialog from ending another that is now at the prompt.
        if (result && m_pLoginShown == &dialog) {
            m_nLoginEndedBy = *result;
        }
    });
}

int ConsoleDialogs::RunNewPinDialog(CNewPinDlg& dialog) {
    dialog.OnInitDialog();
    m_terminal.Print(Header(CNewPinDlg::TITLE) + "\n" + dialog.InfoText() +
                     "\nCommands: .cancel .help");
    std::string pin;
    std::string again;
    WipeOnExit wipePin(pin);
    WipeOnExit wipeAgain(again);
    for (;;) {
        // A cancel at the first question skips the second, as || stops at the first true operand.
        if (!AskPinEntry(dialog, CNewPinDlg::IDC_PIN, pin) ||
            !AskPinEntry(dialog, CNewPinDlg::IDC_PIN_AGAIN, again)) {
            return IDCANCEL;
        }
        if (!dialog.OkEnabled()) {
            // The window keeps OK disabled; here the user is told why nothing happens.
            m_terminal.Print("The PIN is too short; enter it again.");
            // Hands the model two empty entries, so that the next first entry is not checked
            // beside the old second one.
            dialog.FilterPinEdit(CNewPinDlg::IDC_PIN, "", "");
            continue;
        }
        // If the outcome does not end the dialog, the loop goes round and asks for both entries
        // again.
        DialogOutcome outcome = dialog.OnOK(pin, again);
        ShowMessages(outcome);
        if (outcome.Ends()) {
            return outcome.endResult;
        }
    }
}

bool ConsoleDialogs::AskPinEntry(CNewPinDlg& dialog, int control, std::string& entry) {
    const bool first = control == CNewPinDlg::IDC_PIN;
    for (;;) {
        std::optional<std::string> line =
            m_terminal.Ask(first ? "New PIN: > " : "Re-enter the new PIN: > ", PromptKind::SECRET);
        if (!line || *line == ".cancel") {
            return false;
        }
        if (*line == ".help") {
            ShowHelp(CNewPinDlg::HELP_CONTEXT);
            continue;
        }
        // Wiped before the assignment, which may give up the old buffer with the previous entry
        // still in it.
        WipeString(entry);
        entry = *line;
        WipeString(*line);
        // The model gets both entries on each check: the new text for the field being typed and
        // its own stored value for the other.
        PinEditFilter filter = first ? dialog.FilterPinEdit(control, entry, dialog.m_strPinAgain)
                                     : dialog.FilterPinEdit(control, dialog.m_strPin, entry);
        if (filter.beep) {
            m_terminal.Beep();
        }
        // Acceptance is read from what the model kept: if it differs from the typed text, the
        // entry was refused. The message then names the length first, where a limit of 0 means
        // none applies, and otherwise the allowed characters.
        const std::string& kept = first ? dialog.m_strPin : dialog.m_strPinAgain;
        if (kept == entry) {
            return true;
        }
        // The window would have refused the keys; the whole entry is typed again here.
        m_terminal.Print(dialog.EditLimit() != 0 && entry.size() > dialog.EditLimit()
                             ? "At most " + std::to_string(dialog.EditLimit()) + " characters."
                         : dialog.m_bAlphanumeric ? "Only digits and letters."
                                                  : "Only digits, and the first may not be 0.");
    }
}

int ConsoleDialogs::RunPinModeDialog(CPinModeDlg& dialog) {
    const char* preselected = dialog.GenerateSelectedAtStart() ? "1" : "2";
    m_terminal.Print(Header(CPinModeDlg::TITLE) + "\n" + CPinModeDlg::INFO + "\n  1  " +
                     CPinModeDlg::GENERATE_LABEL + "\n  2  " + CPinModeDlg::ENTER_LABEL +
                     "\nCommands: .cancel .help");
    for (;;) {
        std::optional<std::string> line =
            m_terminal.Ask(std::string("Choice (1 or 2): [") + preselected + "] > ");
        if (!line || *line == ".cancel") {
            return IDCANCEL;
        }
        // Enter takes the preselected number, so it follows the same path as typing it.
        const std::string choice = line->empty() ? preselected : *line;
        if (choice == "1" || choice == "2") {
            return dialog.OnOK(choice == "1");
        }
        if (choice == ".help") {
            ShowHelp(CPinModeDlg::HELP_CONTEXT);
        } else {
            m_terminal.Print("Type 1 or 2.");
        }
    }
}

int ConsoleDialogs::RunShowPinDialog(CShowPinDlg& dialog) {
    m_terminal.Print(Header(CShowPinDlg::TITLE) + "\n" + CShowPinDlg::INFO +
                     "\nPress Enter to show your new PIN for 10 s. Commands: .cancel .help");
    // On a terminal the PIN is shown on the prompt's line only, which is erased whenever other
    // output comes and when the display ends; a pipe gets it as a line of its own.
    const bool inPlace = m_terminal.IsTerminal();
    std::string prompt = "[Show your new PIN for 10 s] > ";
    WipeOnExit wipePrompt(prompt);
    auto showPrompt = [&](int secondsLeft) {
        // Built in place: temporaries would leave the PIN behind in memory given back.
        WipeString(prompt);
        // Space is reserved before the PIN goes in: appends that fit do not reallocate, which
        // would leave a partial copy in freed memory.
        prompt.reserve(128);
        prompt.append("Your new PIN is: ")
            .append(dialog.m_strShownPin)
            .append("   ")
            .append(std::to_string(secondsLeft))
            .append(" s left. [Cancel] > ");
    };
    // Zero while the dialog is open. The timer callback sets it too, and the condition below lets
    // Ask notice that.
    int result = 0;
    int secondsShown = 0;
    auto over = [&] { return result != 0; };
    for (;;) {
        // Chosen anew each round, since the prompt holds the PIN only once the display has
        // started, and only on a terminal.
        const PromptKind kind =
            dialog.ProgressVisible() && inPlace ? PromptKind::SHOWS_SECRET : PromptKind::PLAIN;
        std::optional<std::string> line = m_terminal.Ask(prompt, kind, over);
        // The timer ended the display during the wait, so whatever Ask returned no longer counts.
        if (result != 0) {
            break;
        }
        if (!line || *line == ".cancel") {
            // Leaves by break and not by return, so that the timer is stopped below.
            result = IDCANCEL;
            break;
        }
        if (*line == ".help") {
            ShowHelp(CShowPinDlg::HELP_CONTEXT);
            continue;
        }
        // The show button, also during the display: the count starts from the beginning.
        dialog.OnShowPin();
        secondsShown = SHOW_PIN_SECONDS;
        if (inPlace) {
            showPrompt(secondsShown);
        } else {
            // A pipe has no line to rewrite, so the PIN is printed once and the prompt itself
            // stays free of it.
            m_terminal.Print("Your new PIN is: " + dialog.m_strShownPin);
            prompt = "[Cancel] > ";
        }
        dialog.m_nDisplayTimer = SHOW_PIN_TIMER_KEY;
        // The callback uses this method's locals by reference and must not outlive the call.
        m_loop.SetTimer(SHOW_PIN_TIMER_KEY, m_timers.Lasting(CShowPinDlg::DISPLAY_PERIOD_MS), [&] {
            result = dialog.OnTimer(SHOW_PIN_TIMER_KEY);
            // Ten steps of progress make one second, in whole numbers: position 37 gives 10 - 3 =
            // 7 left. The line is rewritten only when that number changes, not on each tick.
            const int left = SHOW_PIN_SECONDS - dialog.ProgressPosition() / 10;
            if (result == 0 && inPlace && left != secondsShown) {
                secondsShown = left;
                showPrompt(left);
                m_terminal.RewritePromptLine(prompt);
            }
        });
    }
    // Both ways out of the loop pass here, which keeps the callback from running on locals that
    // are gone.
    m_loop.KillTimer(SHOW_PIN_TIMER_KEY);
    // Only the timer can have set this result; a cancel ends without a message.
    if (result == IDOK) {
        m_terminal.Print("(The PIN display has ended.)");
    }
    return result;
}

void ConsoleDialogs::ShowMessages(const DialogOutcome& outcome) const {
    // Callers show these before they test whether the outcome ends the dialog, so a closing
    // message is not lost.
    for (const DialogMessage& message : outcome.messages) {
        m_messageBox.MessageBox(message.text, message.caption, message.style);
    }
}

void ConsoleDialogs::ShowHelp(unsigned helpContext) const {
    m_terminal.Print(DialogHelp(helpContext));
}
