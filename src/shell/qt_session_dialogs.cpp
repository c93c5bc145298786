#include "shell/qt_session_dialogs.h"

#include "dialogs/login_dlg_widget.h"
#include "dialogs/modal_windows.h"
#include "dialogs/new_pin_dlg_widget.h"
#include "dialogs/pin_mode_dlg_widget.h"
#include "dialogs/show_pin_dlg_widget.h"

#include <utility>

QtSessionDialogs::QtSessionDialogs(ConfigDlgSetup configuration, HelpCallback help)
    : m_configuration(std::move(configuration)), m_help(std::move(help)) {}

int QtSessionDialogs::RunLoginDialog(CLoginDlg& dialog) {
    LoginDlgWidget window(dialog, m_configuration, m_help);
    // The session guards against a second login run while one is up; should one come all the
    // same, the outer window is the current one again once the inner has ended.
    CLoginDlg* outerModel = std::exchange(m_pLoginModel, &dialog);
    QPointer<LoginDlgWidget> outerWindow = std::exchange(m_loginWindow, &window);
    int result = window.exec();
    m_pLoginModel = outerModel;
    m_loginWindow = outerWindow;
    return result;
}

int QtSessionDialogs::RunNewPinDialog(CNewPinDlg& dialog) {
    NewPinDlgWidget window(dialog, m_help);
    return window.exec();
}

int QtSessionDialogs::RunPinModeDialog(CPinModeDlg& dialog) {
    PinModeDlgWidget window(dialog, m_help);
    return window.exec();
}

int QtSessionDialogs::RunShowPinDialog(CShowPinDlg& dialog) {
    ShowPinDlgWidget window(dialog, m_help);
    return window.exec();
}

void QtSessionDialogs::BringLoginDialogForward(CLoginDlg& dialog) {
    if (m_loginWindow && m_pLoginModel == &dialog) {
        BringForward(*m_loginWindow);
    }
}

void QtSessionDialogs::PostLoginAbort(CLoginDlg& dialog) {
    // A message posted to a window that is gone is lost, as it always was.
    if (m_loginWindow && m_pLoginModel == &dialog) {
        m_loginWindow->PostLoginMessage(WM_LOGIN_ABORT);
    }
}
