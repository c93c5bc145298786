// The login dialog's window, built for one modal run over the session's login dialog model.
#pragma once

#include "dialogs/config_dlg_widget.h"
#include "dialogs/login_dlg.h"
#include "dialogs/template_dialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class LoginDlgWidget : public TemplateDialog {
public:
    // `configuration` builds the dialog of the Configuration button.
    LoginDlgWidget(CLoginDlg& model, ConfigDlgSetup configuration, HelpCallback help);
    ~LoginDlgWidget() override;

    // WM_LOGIN_ABORT posted to the window: handled from the event loop once the poster has
    // returned, and only if the dialog is still active then.
    void PostLoginMessage(unsigned message);

    void reject() override;

private:
    void ShowControls();
    void OnOk();
    void OnConfiguration();

    CLoginDlg& m_model;
    ConfigDlgSetup m_configuration;
    QComboBox* m_userName;
    QLabel* m_passcodeLabel;
    QLineEdit* m_passcode;
    QPushButton* m_ok;
    QPushButton* m_configurationButton;
    QPushButton* m_disconnect;
    QLabel* m_info;
};
