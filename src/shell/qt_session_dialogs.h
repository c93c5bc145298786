// The session's dialogs as Qt windows: each run builds the window over the session's model,
// runs it modally and destroys it. The login window of the run in progress is kept, so that
// the session can raise it or post it the abort message.
#pragma once

#include "dialogs/config_dlg_widget.h"
#include "dialogs/login_dlg_widget.h"
#include "dialogs/session_dialog_views.h"

#include <QPointer>

class QtSessionDialogs : public ISessionDialogViews {
public:
    // `configuration` builds the dialog of the login window's Configuration button.
    QtSessionDialogs(ConfigDlgSetup configuration, HelpCallback help);

    int RunLoginDialog(CLoginDlg& dialog) override;
    int RunNewPinDialog(CNewPinDlg& dialog) override;
    int RunPinModeDialog(CPinModeDlg& dialog) override;
    int RunShowPinDialog(CShowPinDlg& dialog) override;
    void BringLoginDialogForward(CLoginDlg& dialog) override;
    void PostLoginAbort(CLoginDlg& dialog) override;

    // The login window on the screen, if any.
    LoginDlgWidget* LoginWindow() const { return m_loginWindow; }

private:
    ConfigDlgSetup m_configuration;
    HelpCallback m_help;
    CLoginDlg* m_pLoginModel = nullptr;
    QPointer<LoginDlgWidget> m_loginWindow;
};
