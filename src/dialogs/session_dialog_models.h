// The session's dialogs over their models: each request becomes the model's inputs, the front
// end's view runs the model, and the model's outputs go back as the answer. The login dialog is
// one model for the session's life, as the user name and a passcode taken carry from run to run.
#pragma once

#include "dialogs/login_dlg.h"
#include "platform/session_dialogs.h"

class IMonitorLog;
class ISessionDialogViews;
class LoginSettings;

class SessionDialogModels : public ISessionDialogs {
public:
    SessionDialogModels(ISessionDialogViews& views, LoginSettings& settings, IMonitorLog& log);

    LoginDialogAnswer RunLoginDialog(const LoginDialogRequest& request) override;
    NewPinAnswer RunNewPinDialog(const NewPinRequest& request) override;
    PinModeAnswer RunPinModeDialog() override;
    int RunShowPinDialog(const std::string& pin) override;
    bool LoginDialogActive() const override { return m_loginDlg.m_bActive != 0; }
    void BringLoginDialogForward(const LoginDialogSession& session) override;
    void PostLoginAbort() override;

private:
    void ShowSession(const LoginDialogSession& session);

    ISessionDialogViews& m_views;
    IMonitorLog& m_log;
    CLoginDlg m_loginDlg;
};
