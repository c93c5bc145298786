/*
 * Works out what the login dialog shows in each session state and what its buttons give back, with
 * no window of its own. The session sets the state and peer fields; OnInitDialog turns them into
 * m_controls through UpdateTexts and sets m_bActive. An accepted OK, Cancel, Disconnect or an
 * abort message ends the run through End, which clears it again. After an accepted OK the passcode
 * stays in m_strPasscode for the session, until ForgetPasscode, the next OnOK or the destructor
 * wipes it.
 */
#include "dialogs/login_dlg.h"

#include "crypto/wipe.h"
#include "platform/monitor_log.h"
#include "platform/session_states.h"
#include "platform/string_table.h"
#include "platform/visible_text.h"
#include "session/attribute_protection.h"
#include "session/version_warning.h"
#include "settings/login_settings.h"

CLoginDlg::CLoginDlg(LoginSettings& settings, IMonitorLog& log)
    : m_settings(settings), m_log(log) {}

CLoginDlg::~CLoginDlg() {
    WipeString(m_strPasscode);
}

void CLoginDlg::OnInitDialog() {
    // Every run starts from the template.
    m_controls = LoginDlgControls{};
    // Needs the reset above: UpdateTexts never sets configurationEnabled back to true nor removes
    // a passcodeLabel.
    UpdateTexts();
    m_userNameChoices.clear();
    for (const std::string& name : m_settings.m_strUserNames) {
        if (!name.empty()) {
            m_userNameChoices.push_back(name);
        }
    }
    m_bActive = 1;
}

void CLoginDlg::UpdateTexts() {
    LoginDlgControls& c = m_controls;
    c.passcodeEnabled = true;
    c.userNameEnabled = true;
    c.okEnabled = true;
    c.disconnectEnabled = m_bCanDisconnect != 0;

    switch (m_nSessionState) {
    case AUTH_IDLE:
        c.title = FormatString(IDS_LOGIN_TITLE, VisibleText(CentralSiteName()));
        m_strInfo = FormatString(IDS_LOGIN_INFO, VisibleText(m_settings.m_strCentralSite));
        // Without a listen port or a central site, OK and both fields are off, but the
        // Configuration button stays on so that the user can supply them.
        if (m_settings.m_nListenPort == 0 || m_settings.m_strCentralSite.empty()) {
            c.okEnabled = false;
            c.passcodeEnabled = false;
            c.userNameEnabled = false;
            m_strInfo = LoadString(IDS_LOGIN_INFO_NOT_CONFIGURED);
            c.title = LoadString(IDS_KOV_LOGIN);
        }
        break;
    case AUTH_LOGIN_REQ:
        c.title = LoadString(IDS_KOV_LOGIN);
        m_strInfo = LoadString(IDS_LOGIN_INFO_REQUEST_RECEIVED);
        c.userNameEnabled = false;
        c.passcodeEnabled = false;
        break;
    case AUTH_DEVICE_OK:
    case AUTH_TRY_AGAIN:
        c.title = FormatString(IDS_LOGIN_TITLE, PeerNameOrAddress());
        m_strInfo = FormatString(IDS_LOGIN_INFO_ROUTER_ASKS, VisibleText(m_strPeerAddress));
        c.configurationEnabled = false;
        break;
    case AUTH_USER_NPIN:
        c.title = LoadString(IDS_NEW_PIN_LOGIN_TITLE);
        m_strInfo = LoadString(IDS_NEW_PIN_LOGIN_INFO);
        c.userNameEnabled = false;
        break;
    case AUTH_DONE:
        c.title = FormatString(IDS_LOGIN_TITLE, PeerNameOrAddress());
        m_strInfo = FormatString(IDS_LOGIN_INFO_AUTHENTICATED, PeerNameOrAddress());
        c.userNameEnabled = false;
        c.passcodeEnabled = false;
        break;
    case AUTH_NEXT_CODE:
        c.title = LoadString(IDS_NEXT_CODE_TITLE);
        m_strInfo = LoadString(IDS_NEXT_CODE_INFO);
        c.passcodeLabel = LoadString(IDS_TOKEN_LABEL);
        c.userNameEnabled = false;
        c.configurationEnabled = false;
        break;
    case AUTH_MSGBOX:
        c.title = LoadString(IDS_KOV_LOGIN);
        m_strInfo = LoadString(IDS_LOGIN_INFO_AUTH_ERROR);
        c.userNameEnabled = false;
        c.passcodeEnabled = false;
        break;
    default:
        // The new PIN states and the disconnect wait have no texts of their own; the peer of
        // the session is the router the user would be talking to.
        c.title = FormatString(IDS_LOGIN_TITLE, PeerNameOrAddress());
        m_strInfo = FormatString(IDS_LOGIN_INFO, PeerNameOrAddress());
        break;
    }

    c.info = m_strInfo;
    // The warning replaces only the text shown; m_strInfo keeps the text of the state.
    if (m_nPeerVersion != 0 && m_nSessionState != AUTH_IDLE) {
        const std::string warning = VersionWarning(m_nPeerVersion);
        if (!warning.empty()) {
            c.info = warning;
        }
    }
}

DialogOutcome CLoginDlg::OnOK(const std::string& userName, const std::string& passcode) {
    // Wiped before the assignment, which could otherwise move to a new buffer and leave the old
    // passcode in freed memory.
    WipeString(m_strPasscode);
    m_strPasscode = passcode;
    // From here on, HoldsPasscode goes by the new text alone.
    m_bPasscodeTaken = false;
    // Logged before the checks, so that a refused name shows in the log too.
    m_log.AddText("User name\t: " + VisibleText(userName), STYLE_NORMAL);
    m_strUserName = userName;

    DialogOutcome outcome;
    // Logs the reason, queues the error box and empties the refused field both here and in the
    // window. endResult stays 0, so the dialog remains open. Each check returns at once, so only
    // the first failure is reported.
    auto refuse = [&](int control, const char* logLine, const char* message) {
        m_log.AddText(logLine, STYLE_RED);
        outcome.messages.push_back(ErrorMessage(message));
        if (control == IDC_USER_NAME) {
            m_strUserName.clear();
        } else {
            WipeString(m_strPasscode);
        }
        outcome.emptyControls.push_back(control);
        outcome.focusControl = control;
        return outcome;
    };
    // The size counts bytes, and a name of exactly the limit passes. An empty name or passcode is
    // not refused by these checks.
    if (m_strUserName.size() > KOV_MAX_USER_NAME) {
        return refuse(IDC_USER_NAME, "Error\t: Username too long",
                      "Username too long.\nRe-enter Username.");
    }
    // A NUL would cut the name that is sent, a line break would keep it out of the profile.
    if (HasControlCharacters(m_strUserName)) {
        return refuse(IDC_USER_NAME, "Error\t: Username contains control characters",
                      "Username contains control characters.\nRe-enter Username.");
    }
    if (m_strPasscode.size() > PasscodeLimit()) {
        return refuse(IDC_PASSCODE, "Error\t\t: Passcode too long",
                      "Passcode too long.\nRe-enter Passcode.");
    }
    if (HasControlCharacters(m_strPasscode)) {
        return refuse(IDC_PASSCODE, "Error\t\t: Passcode contains control characters",
                      "Passcode contains control characters.\nRe-enter Passcode.");
    }
    // Reached only when all four checks have passed, so a refused name is not remembered.
    m_settings.RememberUserName(m_strUserName);
    outcome.endResult = End(IDOK);
    return outcome;
}

void CLoginDlg::ForgetPasscode() {
    // Must come before the wipe, as HoldsPasscode looks at the text. A second call keeps the flag
    // true, because HoldsPasscode also counts the flag itself.
    m_bPasscodeTaken = HoldsPasscode();
    WipeString(m_strPasscode);
}

int CLoginDlg::OnCancel() {
    return End(IDCANCEL);
}

int CLoginDlg::OnDisconnect() {
    return End(ID_LOGIN_DISCONNECT);
}

void CLoginDlg::OnConfigurationClosed(int result) {
    // A new central site or port can change the title and info and enable OK. After any other
    // result the texts stay as they are.
    if (result == IDOK) {
        UpdateTexts();
    }
}

std::optional<int> CLoginDlg::OnLoginMessage(unsigned message) {
    // Once a button has ended the run, a late abort gives nothing and cannot replace that result.
    if (!m_bActive || message != WM_LOGIN_ABORT) {
        return std::nullopt;
    }
    return End(ID_LOGIN_ABORTED);
}

std::string CLoginDlg::PeerNameOrAddress() const {
    // Already passed through VisibleText, so UpdateTexts inserts it directly; the result of
    // CentralSiteName is raw and gets wrapped there.
    return VisibleText(m_strPeerName.empty() ? m_strPeerAddress : m_strPeerName);
}

std::string CLoginDlg::CentralSiteName() {
    // The probe carries only the address to look up. A matching user's record without a name does
    // not end the search: the managed routers come next, and the address itself is the last
    // resort.
    CRouterInfo probe;
    probe.m_strAddress = m_settings.m_strCentralSite;
    const CRouterInfo* found = m_settings.m_routerList.MatchRouter(probe).record;
    if (found != nullptr && !found->m_strName.empty()) {
        return found->m_strName;
    }
    // The administrator's routers are trusted as the user's are: their names count as well.
    for (const CRouterInfo& managed : m_settings.System().ManagedRouters()) {
        // Any score other than 0 counts as a match, and the first named one wins, even if a later
        // router would score higher.
        if (RouterScore(managed, probe) != 0 && !managed.m_strName.empty()) {
            return managed.m_strName;
        }
    }
    return m_settings.m_strCentralSite;
}

size_t CLoginDlg::PasscodeLimit() const {
    switch (m_nSessionState) {
    case AUTH_IDLE: // kept by the Login command and sent sealed after the check request
    case AUTH_DISCONNECT_WAIT:
    case AUTH_DEVICE_OK:
    case AUTH_TRY_AGAIN:
    case AUTH_USER_NPIN:
        // The router's key seals the passcode in these states: a longer one typed here could
        // never reach the router.
        return MAX_SEALED_PASSCODE;
    // States not listed above, such as AUTH_NEXT_CODE, get the general limit.
    default:
        return KOV_MAX_PASSCODE;
    }
}

int CLoginDlg::End(int result) {
    // Every way of ending a run passes through here, which is what lets OnLoginMessage tell a
    // finished dialog from an open one.
    m_bActive = 0;
    return result;
}
