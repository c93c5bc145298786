// How a front end shows the session's dialogs: each Run builds its window (or its prompts) over
// the model, runs it modally and returns the dialog's result.
#pragma once

class CLoginDlg;
class CNewPinDlg;
class CPinModeDlg;
class CShowPinDlg;

class ISessionDialogViews {
public:
    virtual ~ISessionDialogViews() = default;

    // Each Run returns when the dialog has ended, with its result (IDOK, IDCANCEL, and for the
    // login dialog ID_LOGIN_DISCONNECT and ID_LOGIN_ABORTED). Re-entrant: while a
    // dialog is up the front end goes on delivering datagrams, timer ticks and posted messages,
    // so the session (and the login dialog's m_bActive) may change before the call returns.
    virtual int RunLoginDialog(CLoginDlg& dialog) = 0;
    virtual int RunNewPinDialog(CNewPinDlg& dialog) = 0;
    virtual int RunPinModeDialog(CPinModeDlg& dialog) = 0;
    virtual int RunShowPinDialog(CShowPinDlg& dialog) = 0;

    // Raises the login dialog that is already up above every other window. Not re-entrant.
    virtual void BringLoginDialogForward(CLoginDlg& dialog) = 0;
    // Posts WM_LOGIN_ABORT to the login dialog: it is handled by the next message loop that
    // runs, never inside this call.
    virtual void PostLoginAbort(CLoginDlg& dialog) = 0;
};
