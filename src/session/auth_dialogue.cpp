// The router's answers to the user's credentials and new PINs, and the login the user starts.
#include "session/session_socket.h"

#include "crypto/wipe.h"
#include "platform/ipv4_address.h"
#include "platform/socket_errors.h"
#include "platform/string_table.h"
#include "platform/visible_text.h"
#include "session/main_frame.h"
#include "settings/login_settings.h"

#include <cstring>

// Turns the answer code into the next state. Code 0 ends the dialogue; codes 1 to 5 hand over to
// DriveDialogue, which acts on the state just set; any other code drops the login. The message is
// sent after the state is settled.
void CSessionSocket::OnAuthAnswer(const SessionMessage& msg) {
    std::string text = msg.m_nType == KOV_AUTH_CON
                           ? "- Authentification or Next code confirmation -\n"
                           : "Next code confirmation - treated as AUTH_CON -";
    // Tested before the tag is taken, so that an answer nobody waits for cannot replace the
    // session's tag.
    if (!AwaitsAuthAnswer(m_nState)) {
        EndSessionSilently(text, "Unexpected Message");
        return;
    }
    TakeSessionTag(msg);

    // Kept for NotifyLoginFailed, which is called once m_nState is already AUTH_IDLE.
    const SessionState stateBefore = m_nState;
    const int code = msg.m_nCode;
    std::string error;
    switch (code) {
    case 0:
        SetState(AUTH_DONE);
        m_bAuthenticated = true;
        // Replaces the last request, because code 0 also reaches the SendCurrentMessage at the
        // end.
        PrepareMessage(MSG_NONE);
        ShowLoginState(true);
        NotifyAuthenticated();
        text = "\n- User authentification passed -";
        break;
    case 1:
        // A refused passcode leads to another try. In AUTH_USER_NPIN, after an accepted new PIN,
        // the state stays, so the dialogue continues with that PIN. Other awaited states are kept
        // too.
        if (m_nState == AUTH_DEVICE_OK || m_nState == AUTH_TRY_AGAIN ||
            m_nState == AUTH_NEXT_CODE) {
            SetState(AUTH_TRY_AGAIN);
            text = "Try again...";
        } else if (m_nState == AUTH_USER_NPIN) {
            text = "- keep orginal state -";
        }
        error = "Authentification failed";
        AskUser([this] {
            return m_platform.messageBox.MessageBox(LoadString(IDS_ACCESS_DENIED),
                                                    LoadString(IDS_LOGIN_FAILED),
                                                    MB_ICONHAND | MB_SYSTEMMODAL);
        });
        break;
    case 2:
        SetState(AUTH_NEXT_CODE);
        text = "Next code required";
        break;
    case 3:
        SetState(AUTH_NPIN_SERVER_MODE);
        text = "New pin server mode";
        break;
    case 4:
        SetState(AUTH_NPIN_USER_MODE);
        text = "New pin user mode";
        break;
    case 5:
        SetState(AUTH_NPIN_SELECT_MODE);
        text = "New pin server/user mode";
        break;
    default:
        // Returns without driving the dialogue or sending, so the router gets no reply to a code
        // the client does not know.
        SetState(AUTH_IDLE);
        ForgetCredentials();
        PrepareMessage(MSG_NONE);
        LogEvent("- Goto idle state -", "Auth mode: Unexpected answer received");
        NotifyLoginFailed(stateBefore);
        return;
    }
    LogEvent(text, error);
    if (code != 0) {
        DriveDialogue(msg);
    }
    SendCurrentMessage(WAIT_ANSWER);
}

// Codes 0 to 2 all continue the dialogue and send its result. An accepted PIN is not yet a login:
// m_bAuthenticated is untouched, and the router's verdict arrives later through OnAuthAnswer.
void CSessionSocket::OnNewPinConfirmation(const SessionMessage& msg) {
    const SessionState stateBefore = m_nState;
    TakeSessionTag(msg);
    switch (msg.m_nCode) {
    case 0:
        SetState(AUTH_USER_NPIN);
        LogEvent("New PIN accepted - goto AUTH_USER_NPIN state", "");
        break;
    case 1:
        AskUser([this] {
            return m_platform.messageBox.MessageBox(LoadString(IDS_PIN_NOT_ACCEPTED),
                                                    LoadString(IDS_NEW_PIN_REFUSED),
                                                    MB_ICONHAND | MB_SYSTEMMODAL);
        });
        SetState(AUTH_TRY_AGAIN);
        LogEvent("- Goto AUTH_TRY_AGAIN state -", "NEW PIN refused");
        break;
    case 2:
        SetState(AUTH_NEXT_CODE);
        LogEvent("Next code required", "");
        break;
    default:
        SetState(AUTH_IDLE);
        ForgetCredentials();
        LogEvent("- Goto idle state -", "Auth mode: Unexpected answer received");
        NotifyLoginFailed(stateBefore);
        return;
    }
    DriveDialogue(msg);
    SendCurrentMessage(WAIT_ANSWER);
}

void CSessionSocket::InitiateLogin(const std::string& strUser, const std::string& strPasscode) {
    const std::string text = "Initiate Login - Send Login Request -";
    const std::string& centralSite = m_settings.m_strCentralSite;
    // The listen port is also the port the central site is addressed at, so 0 leaves nowhere to
    // send to.
    if (m_settings.m_nListenPort == 0 || centralSite.empty()) {
        LogEvent(text, "Not configured.");
        return;
    }
    // Senders are recognised by their address, whatever the central site's spelling in the
    // settings: a name is looked up first, off the event loop, and the login goes out with the
    // answer. A login typed meanwhile takes its place.
    uint32_t address = 0;
    // Needed for a numeric address as well: the answer to an earlier lookup could otherwise start
    // a second login with the older credentials.
    ForgetPendingLogin();
    if (ParseIpv4(centralSite, &address)) {
        SendLoginInit(address, centralSite, strUser, strPasscode);
        return;
    }
    // Stored, and the timer started, before the lookup: OnCentralSiteFound ignores an answer when
    // no login is pending, and it is what stops the timer.
    m_pendingLogin = PendingLogin{centralSite, strUser, strPasscode};
    m_nLookupTicks = 0;
    m_platform.timers.SetTimer(TIMER_LOOKUP, WAIT_TIMER_PERIOD_MS);
    m_platform.lookup.LookUp(centralSite,
                             [this](const HostAnswer& answer) { OnCentralSiteFound(answer); });
}

// May be called with nothing pending. The strings are wiped before the reset, which would release
// their memory without clearing it.
void CSessionSocket::ForgetPendingLogin() {
    if (m_pendingLogin) {
        WipeString(m_pendingLogin->strUser);
        WipeString(m_pendingLogin->strPasscode);
        m_pendingLogin.reset();
    }
    m_platform.lookup.Cancel();
    m_platform.timers.KillTimer(TIMER_LOOKUP);
}

void CSessionSocket::OnCentralSiteFound(const HostAnswer& answer) {
    if (!m_pendingLogin) {
        m_platform.timers.KillTimer(TIMER_LOOKUP);
        return;
    }
    // A copy, because ForgetPendingLogin wipes the original. The two guards wipe the copy's user
    // name and passcode on every way out.
    PendingLogin login = *m_pendingLogin;
    WipeOnExit wipeUser(login.strUser);
    WipeOnExit wipePasscode(login.strPasscode);
    // Done before the result is looked at, so that success and failure alike stop the timer and
    // use up the login.
    ForgetPendingLogin();
    const std::string text = "Initiate Login - Send Login Request -";
    if (!answer.found) {
        LogEvent(text, "Central site \"" + VisibleText(login.strCentralSite) +
                           "\" not found: " + SocketErrorDescription(answer.error));
        return;
    }
    // The lookup took time, in which a router may have begun a login of its own. That one goes on
    // and the typed one is dropped.
    if (!LoginMayStart(m_nState)) {
        LogEvent(text, "A router's login is in progress - nothing sent -");
        return;
    }
    SendLoginInit(answer.address, login.strCentralSite, login.strUser, login.strPasscode);
}

void CSessionSocket::OnLookupTick() {
    // With a limit of 3, ticks 1 and 2 would return here and tick 3 would give up.
    if (++m_nLookupTicks < LOOKUP_TIMEOUT_SECONDS) {
        return;
    }
    // The name server takes too long: given up as one that failed.
    m_platform.lookup.Cancel();
    // Goes the way of a real answer, which logs the failure, wipes the credentials and stops the
    // timer.
    OnCentralSiteFound({false, 0, WSATRY_AGAIN});
}

// Starts a session from scratch: the old key and credentials go, and the peer is set before
// anything is sent. Reached directly for a numeric address, otherwise once the lookup has
// succeeded.
void CSessionSocket::SendLoginInit(uint32_t address, const std::string& strCentralSite,
                                   const std::string& strUser, const std::string& strPasscode) {
    PrepareMessage(KOV_LOGIN_INIT);
    ForgetSessionKey();
    // The central site is addressed at the port number the client listens on.
    TakeAsPeer({address, static_cast<unsigned>(m_settings.m_nListenPort)}, strCentralSite);
    // Credentials are kept only when there are some: an empty field is asked for when the
    // router's check request comes.
    ForgetCredentials();
    // One field alone is not kept. m_bHaveCredentials then stays false, and OnCheckRequest turns
    // to DriveDialogue instead of sending saved values.
    if (!strUser.empty() && !strPasscode.empty()) {
        m_strSavedPasscode = strPasscode;
        m_strSavedUserName = strUser;
        m_bHaveCredentials = true;
    }
    // Set before the send, so that the router's reply meets a session in its starting state,
    // whatever went before.
    SetState(AUTH_IDLE);
    LogEvent("Initiate Login - Send Login Request -", "");
    SendCurrentMessage(WAIT_ANSWER);
}
