/*
 * Runs the session's dialogs by filling a model from the request, letting the views run it, and
 * copying the result into an answer. The login model is a member shared by its runs, the forward
 * call and the abort, so its fields carry over until set again. The PIN dialogs get a fresh local
 * model for each call.
 */
#include "dialogs/session_dialog_models.h"

#include "dialogs/new_pin_dlg.h"
#include "dialogs/pin_mode_dlg.h"
#include "dialogs/session_dialog_views.h"
#include "dialogs/show_pin_dlg.h"

SessionDialogModels::SessionDialogModels(ISessionDialogViews& views, LoginSettings& settings,
                                         IMonitorLog& log)
    : m_views(views), m_log(log), m_loginDlg(settings, log) {}

LoginDialogAnswer SessionDialogModels::RunLoginDialog(const LoginDialogRequest& request) {
    // Session and peer are set before the view runs, so the model does not open with values from
    // an earlier run.
    ShowSession(request.session);
    m_loginDlg.m_strPeerAddress = request.peerAddress;
    m_loginDlg.m_strPeerName = request.peerName;
    LoginDialogAnswer answer;
    answer.result = m_views.RunLoginDialog(m_loginDlg);
    answer.userName = m_loginDlg.m_strUserName;
    answer.passcode = m_loginDlg.m_strPasscode;
    // The passcode goes on in the answer, or is not to be sent at all: the dialog keeps no copy.
    m_loginDlg.ForgetPasscode();
    // Asked after the forgetting, so the answer reports the state in which this run leaves the
    // model.
    answer.holdsPasscode = m_loginDlg.HoldsPasscode();
    return answer;
}

NewPinAnswer SessionDialogModels::RunNewPinDialog(const NewPinRequest& request) {
    CNewPinDlg dialog(m_log);
    dialog.m_bAlphanumeric = request.alphanumeric;
    dialog.m_nMinLength = request.minLength;
    dialog.m_nMaxLength = request.maxLength;
    NewPinAnswer answer;
    answer.result = m_views.RunNewPinDialog(dialog);
    // The edit filter stores text in the model while the user types, so a cancelled run can leave
    // a partial PIN there; only IDOK lets it out. The model's destructor wipes its own strings on
    // return.
    if (answer.result == IDOK) {
        answer.pin = dialog.m_strPin;
    }
    return answer;
}

PinModeAnswer SessionDialogModels::RunPinModeDialog() {
    CPinModeDlg dialog;
    PinModeAnswer answer;
    answer.result = m_views.RunPinModeDialog(dialog);
    // OnOK is what sets the choice, which starts at 0, so this value means something only when the
    // result is IDOK.
    answer.generate = dialog.m_bGenerate != 0;
    return answer;
}

int SessionDialogModels::RunShowPinDialog(const std::string& pin) {
    CShowPinDlg dialog;
    dialog.m_strPin = pin;
    return m_views.RunShowPinDialog(dialog);
}

// Updates the session fields and raises the window without starting a new run.
void SessionDialogModels::BringLoginDialogForward(const LoginDialogSession& session) {
    ShowSession(session);
    m_views.BringLoginDialogForward(m_loginDlg);
}

void SessionDialogModels::PostLoginAbort() {
    m_views.PostLoginAbort(m_loginDlg);
}

// The peer's name and address are not part of this and stay as the last RunLoginDialog set them.
void SessionDialogModels::ShowSession(const LoginDialogSession& session) {
    m_loginDlg.m_nSessionState = session.state;
    m_loginDlg.m_bCanDisconnect = session.canDisconnect ? 1 : 0;
    m_loginDlg.m_nPeerVersion = session.peerVersion;
}
