// The dialogs in which the user answers the session, run modally by the front end over the
// plain dialog models.
#pragma once

class CLoginDlg;
class CNewPinDlg;
class CPinModeDlg;
class CShowPinDlg;

class ISessionDialogs {
public:
    virtual ~ISessionDialogs() = default;

    // Each Run shows the model's dialog and returns when it has ended, with the dialog's result
    // (IDOK, IDCANCEL, and for the login dialog ID_LOGIN_DISCONNECT and ID_LOGIN_ABORTED).
    // Re-entrant: while a dialog is up the front end goes on delivering datagrams, timer ticks
    // and posted messages, so the session (and the login dialog's m_bActive) may change before
    // the call returns.
    virtual int RunLoginDialog(CLoginDlg& dialog) = 0;
    virtual int RunNewPinDialog(CNewPinDlg& dialog) = 0;
    virtual int RunPinModeDialog(CPinModeDlg& dialog) = 0;
    virtual int RunShowPinDialog(CShowPinDlg& dialog) = 0;

    // Raises the login dialog that is already up above every other window. Not re-entrant.
    virtual void BringLoginDialogForward(CLoginDlg& dialog) = 0;
    // Posts WM_LOGIN_ABORT to the login dialog: it is handled by the next message loop that
    // runs (often a box the caller opens next), never inside this call. If the dialog is still
    // active then, it ends with ID_LOGIN_ABORTED once control is back in its own loop.
    virtual void PostLoginAbort(CLoginDlg& dialog) = 0;
};
