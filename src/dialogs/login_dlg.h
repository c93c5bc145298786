// The login dialog: user name and passcode (or the token's next code) for the central site
// router. One object lives as long as the login session, which sets the inputs before every
// modal run and reads the outputs after it; the front end builds the window over it per run.
#pragma once

#include "dialogs/dialog_outcome.h"
#include "platform/session_dialogs.h"

#include <optional>
#include <string>
#include <vector>

class IMonitorLog;
class LoginSettings;

// The private message other parts post to the dialog window.
constexpr unsigned WM_USER = 0x0400;
constexpr unsigned WM_LOGIN_ABORT = WM_USER + 2;

// What the window shows, as UpdateTexts computed it.
struct LoginDlgControls {
    std::string title;
    std::string info; // the version warning, when there is one, instead of m_strInfo
    // Set only when the label must change from the template's PASSCODE_LABEL.
    std::optional<std::string> passcodeLabel;
    bool userNameEnabled = true;
    bool passcodeEnabled = true;
    bool okEnabled = true;
    bool configurationEnabled = true;
    bool disconnectEnabled = true;
};

class CLoginDlg {
public:
    static constexpr int TEMPLATE_ID = 130;
    static constexpr unsigned HELP_CONTEXT = HELP_DIALOG_BASE + TEMPLATE_ID;
    static constexpr int IDC_USER_NAME = 1000;
    static constexpr int IDC_PASSCODE = 1011;
    static constexpr const char* PASSCODE_LABEL = "&Passcode:";

    CLoginDlg(LoginSettings& settings, IMonitorLog& log);
    ~CLoginDlg();
    CLoginDlg(const CLoginDlg&) = delete;
    CLoginDlg& operator=(const CLoginDlg&) = delete;

    // Opening a modal run: computes the texts and the user-name choices, then marks the dialog
    // active.
    void OnInitDialog();
    // Recomputes title, info text and enabled controls from the inputs and the settings.
    void UpdateTexts();

    // OK with the texts of the user-name field and the passcode edit.
    DialogOutcome OnOK(const std::string& userName, const std::string& passcode);
    int OnCancel();
    int OnDisconnect();
    // After the configuration dialog run from the Configuration button.
    void OnConfigurationClosed(int result);
    // A message delivered to the window: for WM_LOGIN_ABORT the result that ends the run, or
    // nothing when the dialog is not active (any more).
    std::optional<int> OnLoginMessage(unsigned message);

    // The session has taken the passcode: it is wiped, but the dialog still counts as holding
    // one from an earlier run (a run ended from outside is judged by that).
    void ForgetPasscode();
    bool HoldsPasscode() const { return !m_strPasscode.empty() || m_bPasscodeTaken; }

    const LoginDlgControls& Controls() const { return m_controls; }
    // The non-empty remembered user names, most recent first; the first is preselected.
    const std::vector<std::string>& UserNameChoices() const { return m_userNameChoices; }

    // Outputs.
    std::string m_strPasscode;
    std::string m_strUserName;
    std::string m_strInfo;
    // Inputs, set by the session before every run.
    int m_nSessionState = 0;
    int m_bCanDisconnect = 0;
    int m_nPeerVersion = 0;
    std::string m_strPeerAddress;
    std::string m_strPeerName; // the address when the router sent no name
    // 1 exactly while the window is on the screen.
    int m_bActive = 0;

private:
    std::string PeerNameOrAddress() const;
    std::string CentralSiteName();
    size_t PasscodeLimit() const;
    int End(int result);

    LoginSettings& m_settings;
    IMonitorLog& m_log;
    LoginDlgControls m_controls;
    std::vector<std::string> m_userNameChoices;
    bool m_bPasscodeTaken = false;
};
